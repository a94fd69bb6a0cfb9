// Writes the facts the plug-in and its page share, as the C++ tables hold them,
// for the page: "module <file>" writes them as the ES module the page imports,
// "json" prints them as one JSON object, for the tests that hold the module
// and the saved sessions to them.
#include "MeterReadings.h"
#include "contract/DeliveryPresets.h"
#include "contract/PageBounds.h"
#include "contract/PageEvents.h"
#include "contract/Parameters.h"
#include "meter/Loudness.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
template <typename Number>
std::string number (Number value)
{
    if (! std::isfinite (value))
        throw std::invalid_argument ("JSON has no numbers that are not finite");
    std::array<char, 32> digits {};
    // The shortest text that reads back as the same value, so a float reaches
    // the page as the number it was written as (0.1f as 0.1).
    const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), value).ptr;
    return { digits.data(), end };
}

std::string text (std::string_view value)
{
    std::string quoted = "\"";
    for (const char c : value)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A JSON object of the members given, in their order.
std::string object (std::initializer_list<std::pair<std::string_view, std::string>> members)
{
    std::string json = "{";
    for (const auto& [name, value] : members)
        json += (json.size() > 1 ? ", " : "") + text (name) + ": " + value;
    return json + "}";
}

std::string list (const std::vector<std::string>& items)
{
    std::string json = "[";
    for (const auto& item : items)
        json += (json.size() > 1 ? ", " : "") + item;
    return json + "]";
}

std::string eventNames (std::span<const contract::NamedEvent> events)
{
    std::string json = "{";
    for (const auto& event : events)
        json += (json.size() > 1 ? ", " : "") + text (event.what) + ": " + text (event.name);
    return json + "}";
}

using Export = std::pair<std::string_view, std::string>;

std::vector<Export> contractExports()
{
    const auto initial = snapshotOf (Readings {});
    std::vector<std::string> readings;
    std::string initialObject = "{";
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        readings.push_back (object ({ { "key", text (meterReadings[i].key) },
                                      { "decimals", number (meterReadings[i].decimals) } }));
        initialObject += (i > 0 ? ", " : "") + text (meterReadings[i].key) + ": " + number (initial[i]);
    }
    initialObject += "}";

    std::vector<std::string> choices, targets;
    for (const auto& choice : contract::target.choices)
    {
        const auto lufs = choice.lufs ? number (*choice.lufs) : std::string ("null");
        choices.push_back (object ({ { "name", text (contract::hostNameOf (choice)) }, { "lufs", lufs } }));
        targets.push_back (lufs);
    }

    std::vector<std::string> presets;
    for (const auto& preset : contract::deliveryPresets)
        presets.push_back (object ({ { "name", text (preset.name) },
                                     { "whatFor", text (preset.whatFor) },
                                     { "lufs", number (preset.lufs) },
                                     { "tolerance", number (preset.tolerance) },
                                     { "maxTruePeak", number (preset.maxTruePeak) } }));

    const auto& reference = contract::reference;
    return {
        { "READINGS", list (readings) },
        { "INITIAL_READINGS", initialObject },
        { "NO_LOUDNESS", number (loudness::noLoudness) },
        { "NO_RANGE", number (loudness::noRange) },
        { "NO_RATIO", number (loudness::noRatio) },
        { "REFERENCE", object ({ { "id", text (reference.id) }, { "name", text (reference.name) }, { "min", number (reference.min) }, { "max", number (reference.max) }, { "step", number (reference.step) }, { "default", number (reference.defaultValue) } }) },
        { "DEF_NORM", number (contract::referenceDefaultNormalised) },
        { "TARGET", object ({ { "id", text (contract::target.id) }, { "name", text (contract::target.name) }, { "choices", list (choices) }, { "default", number (contract::target.defaultChoice) } }) },
        { "TARGETS", list (targets) },
        { "ON_TARGET_LU", number (contract::onTargetLu) },
        { "TRUE_PEAK_LIMIT", number (contract::truePeakLimit) },
        { "DELIVERY_PRESETS", list (presets) },
        { "EVENTS_TO_PAGE", eventNames (contract::eventsToPage) },
        { "EVENTS_FROM_PAGE", eventNames (contract::eventsFromPage) },
        { "NATIVE_FUNCTIONS", eventNames (contract::nativeFunctions) },
        { "VIEWS", eventNames (contract::pageViews) },
    };
}

std::string asModule (const std::vector<Export>& exports)
{
    std::string module = "// Written by the build from the plug-in's C++ tables (plugin/contract/,\n"
                         "// plugin/MeterReadings.h); edit those, not this.\n";
    for (const auto& [name, value] : exports)
        module += "export const " + std::string (name) + " = " + value + ";\n";
    return module;
}

std::string asJson (const std::vector<Export>& exports)
{
    std::string json = "{\n";
    for (std::size_t i = 0; i < exports.size(); ++i)
        json += "  " + text (exports[i].first) + ": " + exports[i].second + (i + 1 < exports.size() ? ",\n" : "\n");
    return json + "}\n";
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string_view> args (argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "json")
    {
        std::cout << asJson (contractExports());
        return 0;
    }
    if (args.size() == 2 && args[0] == "module")
    {
        // An unchanged module is left untouched, so a rebuilt engine does not
        // join the page and embed it again.
        const std::string path (args[1]);
        const auto module = asModule (contractExports());
        std::ifstream in (path, std::ios::binary);
        std::ostringstream existing;
        existing << in.rdbuf();
        if (existing.str() == module)
            return 0;
        std::ofstream out (path, std::ios::binary);
        out << module;
        return out.good() ? 0 : 1;
    }
    std::cerr << "usage: halvorine-contract json | module <file>\n";
    return 2;
}
