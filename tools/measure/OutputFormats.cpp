#include "OutputFormats.h"

#include "meter/Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};

std::string jsonValue (const Field::Value& value)
{
    return std::visit (Overloaded {
                           [] (std::monostate)
                           {
                               return std::string ("null");
                           },
                           [] (const std::string& text)
                           {
                               return jsonQuoted (juce::String::fromUTF8 (text.c_str()));
                           },
                           [] (double number)
                           {
                               return jsonNumber (number);
                           },
                           [] (float number)
                           {
                               return jsonNumber (number);
                           },
                           [] (int number)
                           {
                               return std::to_string (number);
                           },
                       },
                       value);
}

class JsonLines final : public RecordWriter
{
public:
    explicit JsonLines (std::ostream& o)
        : out (o)
    {
    }

    void write (const Record& record) override
    {
        out << "{\"schemaVersion\":" << schemaVersion;
        for (const auto& field : record)
            out << ",\"" << field.key << "\":" << jsonValue (field.value);
        out << "}\n";
        out.flush();
    }

private:
    std::ostream& out;
};

std::string textOf (const Field::Value& value)
{
    const auto* text = std::get_if<std::string> (&value);
    return text != nullptr ? *text : std::string();
}

std::string csvCell (const Field::Value& value)
{
    if (const auto* text = std::get_if<std::string> (&value))
    {
        if (text->find_first_of (",\"\r\n") == std::string::npos)
            return *text;
        std::string quoted = "\"";
        for (const char c : *text)
            quoted += c == '"' ? std::string ("\"\"") : std::string (1, c);
        return quoted + '"';
    }
    // No value, or a number that is not finite, leaves the cell empty.
    const auto cell = jsonValue (value);
    return cell == "null" ? std::string() : cell;
}

class Csv final : public RecordWriter
{
public:
    Csv (std::ostream& o, std::vector<std::string> k)
        : out (o),
          keys (std::move (k))
    {
        for (std::size_t i = 0; i < keys.size(); ++i)
            out << (i == 0 ? "" : ",") << keys[i];
        out << '\n';
        out.flush();
    }

    void write (const Record& record) override
    {
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            const auto* field = findField (record, keys[i]);
            out << (i == 0 ? "" : ",") << (field != nullptr ? csvCell (field->value) : std::string());
        }
        out << '\n';
        out.flush();
    }

private:
    std::ostream& out;
    std::vector<std::string> keys;
};

// How the page shows a value: one decimal, "-∞" for no loudness, "—" for no range.
enum class Shown
{
    loudness,
    range,
    ratio,
    level,
    offset,
    length,
    text
};

struct Column
{
    std::string_view key;
    std::string_view heading;
    std::string_view unit;
    Shown shown;
    int width;
};

constexpr std::array tableColumns {
    Column { "lufsI", "Integrated", "LUFS", Shown::loudness, 11 },
    Column { "lra", "Range", "LU", Shown::range, 8 },
    Column { "maxTruePeak", "True peak", "dBTP", Shown::level, 11 },
    Column { "maxMomentary", "Max M", "LUFS", Shown::loudness, 11 },
    Column { "maxShortTerm", "Max S", "LUFS", Shown::loudness, 11 },
    Column { "plr", "PLR", "LU", Shown::ratio, 8 },
    Column { "seconds", "Length", "", Shown::length, 9 },
    Column { "targetOffset", "To target", "LU", Shown::offset, 10 },
    Column { "verdict", "Verdict", "", Shown::text, 8 },
};

double numberOf (const Field::Value& value)
{
    if (const auto* d = std::get_if<double> (&value))
        return *d;
    if (const auto* f = std::get_if<float> (&value))
        return static_cast<double> (*f);
    if (const auto* i = std::get_if<int> (&value))
        return *i;
    return std::nan ("");
}

std::string cellText (const Column& column, const Field::Value& value)
{
    if (column.shown == Shown::text)
        return textOf (value);
    const double v = numberOf (value);
    char text[48];
    std::string unit;
    if (! column.unit.empty())
        unit.append (" ").append (column.unit);
    const bool noValue = std::isnan (v) || (column.shown == Shown::loudness && v <= static_cast<double> (loudness::noLoudness))
                         || (column.shown == Shown::range && v < 0.0)
                         || (column.shown == Shown::ratio && v <= static_cast<double> (loudness::noRatio));
    if (noValue)
        return std::string (column.shown == Shown::loudness ? "-∞" : "—").append (unit);
    if (column.shown == Shown::length)
    {
        const auto tenths = static_cast<long long> (std::llround (v * 10.0));
        std::snprintf (text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
        return text;
    }
    std::snprintf (text, sizeof text, column.shown == Shown::offset ? "%+.1f" : "%.1f", v);
    return std::string (text).append (unit);
}

// Cells are padded by what they show, not by their bytes: "—" and "∞" take three.
std::string padded (const std::string& text, int width)
{
    const auto shownLength = static_cast<int> (juce::String::fromUTF8 (text.c_str()).length());
    return std::string (static_cast<std::size_t> (std::max (0, width - shownLength)), ' ') + text;
}

class Table final : public RecordWriter
{
public:
    Table (std::ostream& o, const std::vector<std::string>& keys)
        : out (o)
    {
        for (const auto& column : tableColumns)
            if (std::find (keys.begin(), keys.end(), column.key) != keys.end())
                columns.push_back (column);
        for (const auto& column : columns)
            out << padded (std::string (column.heading), column.width) << ' ';
        out << " File\n";
        out.flush();
    }

    void write (const Record& record) override
    {
        for (const auto& column : columns)
        {
            const auto* field = findField (record, column.key);
            out << padded (field != nullptr ? cellText (column, field->value) : std::string(), column.width) << ' ';
        }
        const auto* file = findField (record, "file");
        const auto* album = findField (record, "album");
        out << ' ' << (file != nullptr ? textOf (file->value) : "album of " + jsonValue (album != nullptr ? album->value : Field::Value {}) + " files");
        if (const auto* why = findField (record, "why"); why != nullptr && ! textOf (why->value).empty())
            out << " (" << textOf (why->value) << ')';
        out << '\n';
        out.flush();
    }

private:
    std::ostream& out;
    std::vector<Column> columns;
};
} // namespace

std::vector<ShownValue> shownValues (const Record& record)
{
    std::vector<ShownValue> shown;
    for (const auto& column : tableColumns)
        if (const auto* field = findField (record, column.key))
            shown.push_back ({ std::string (column.heading), cellText (column, field->value) });
    return shown;
}

std::unique_ptr<RecordWriter> makeRecordWriter (OutputFormat format, std::ostream& out, const std::vector<std::string>& keys)
{
    switch (format)
    {
        case OutputFormat::csv:
            return std::make_unique<Csv> (out, keys);
        case OutputFormat::table:
            return std::make_unique<Table> (out, keys);
        case OutputFormat::json:
            break;
    }
    return std::make_unique<JsonLines> (out);
}
