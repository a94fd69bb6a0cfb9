#include "AlbumSummary.h"

#include "MeasureSession.h"
#include "ResultRecords.h"
#include "meter/Loudness.h"
#include "meter/LoudnessRange.h"
#include "meter/SampleRates.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace
{
// Energies are written in scientific notation with every digit they need,
// which any correct reader turns back into the very same double.
std::string exactEnergy (double value)
{
    if (! std::isfinite (value))
        return "null";
    std::array<char, 40> text {};
    const auto result = std::to_chars (text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    return std::string (text.data(), result.ptr);
}

template <std::size_t NumBins>
std::string binsText (const LoudnessHistogram<NumBins>& histogram)
{
    std::string text = "[";
    for (std::size_t k = 0; k < NumBins; ++k)
        if (histogram.count[k] != 0)
            text += (text.size() > 1 ? ",[" : "[") + std::to_string (k) + ',' + std::to_string (histogram.count[k]) + ','
                    + exactEnergy (histogram.energy[k]) + ']';
    return text + "]";
}

// Version 3 added the layout to the records, not to the summaries: a summary
// line of version 2 holds the same keys and the same figures for a mono or
// stereo file. (Of a file of more channels, version 2 measured the first two.)
constexpr int oldestMergedVersion = 2;

// What a summary may hold. No reading of audio held in finite floats comes
// near a thousand decibels either way (the loudest such signal reads under
// +800), and no file is longer than 2^63 frames at the lowest rate measured.
constexpr double mostDecibels = 1000.0;
constexpr double mostSeconds = 9.223372036854775807e18 / sampleRates::lowest;

// A bin's energy is the mean squares of the values that fell into it, so the
// loudness of their mean lies within the bin's 0.1 LU around its centre, the
// top bin's open above up to the loudest reading; the slack covers the
// rounding at a bin's edges.
bool energyFitsBin (int k, int numBins, std::int64_t count, double energy)
{
    constexpr double halfBin = 0.05, slack = 1e-6;
    const double lufs = loudness::fromMeanSquare (energy / static_cast<double> (count));
    const double top = k == numBins - 1 ? mostDecibels : loudness::binCentre (k) + halfBin;
    return lufs >= loudness::binCentre (k) - halfBin - slack && lufs <= top + slack;
}

// A whole number that an int64 holds, as JSON gives it: an integer, or a
// double with no fraction (a double outside int64 has no integer to become).
std::optional<std::int64_t> wholeNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64> (value);
    if (! value.isDouble())
        return std::nullopt;
    const auto number = static_cast<double> (value);
    constexpr double twoTo63 = 9.223372036854775808e18;
    if (! (number >= -twoTo63 && number < twoTo63) || number != std::trunc (number))
        return std::nullopt;
    return static_cast<std::int64_t> (number);
}

std::optional<double> numberIn (const juce::var& value, double low, double high)
{
    if (! (value.isDouble() || value.isInt() || value.isInt64()))
        return std::nullopt;
    const auto number = static_cast<double> (value);
    return number >= low && number <= high ? std::optional (number) : std::nullopt;
}

// JUCE's JSON parser gathers the digits before a number's point in a 64-bit
// integer without a check, so a longer run of them must not reach it. Any
// 18 digits fit, and no value of a summary needs more (a count of 10^18
// gating blocks would span three billion years). Digits in strings are names.
bool hasOverlongWholePart (const juce::String& line)
{
    bool inString = false, escaped = false, atValue = false;
    int digits = 0;
    for (const auto c : line)
    {
        if (inString)
        {
            inString = escaped || c != '"';
            escaped = ! escaped && c == '\\';
            continue;
        }
        if (juce::CharacterFunctions::isDigit (c) && atValue)
        {
            if (++digits > 18)
                return true;
            continue;
        }
        inString = c == '"';
        // A value starts after these, past any space and its sign; its point
        // or exponent ends the whole part.
        atValue = c == ':' || c == ',' || c == '[' || ((c == ' ' || c == '-') && atValue && digits == 0);
        digits = 0;
    }
    return false;
}

template <std::size_t NumBins>
std::optional<std::string> readBins (const juce::var& bins, LoudnessHistogram<NumBins>& histogram)
{
    if (! bins.isArray())
        return "holds no bins";
    std::int64_t total = 0;
    for (const auto& bin : *bins.getArray())
    {
        if (! bin.isArray() || bin.size() != 3)
            return "holds a bin that is not [index, count, energy]";
        const auto k = wholeNumber (bin[0]);
        const auto count = wholeNumber (bin[1]);
        const auto energy = numberIn (bin[2], 0.0, std::numeric_limits<double>::max());
        if (! k || *k < 0 || *k >= static_cast<std::int64_t> (NumBins))
            return "holds a bin index out of range";
        if (! count || *count < 1 || *count > std::numeric_limits<std::int64_t>::max() - total)
            return "holds a count out of range";
        if (! energy || ! energyFitsBin (static_cast<int> (*k), static_cast<int> (NumBins), *count, *energy))
            return "holds an energy out of its bin's range";
        total += *count;
        histogram.addToBin (static_cast<int> (*k), *count, *energy);
    }
    return std::nullopt;
}

template <std::size_t NumBins>
void pool (LoudnessHistogram<NumBins>& into, const LoudnessHistogram<NumBins>& from)
{
    for (int k = from.firstWritten; k <= from.lastWritten; ++k)
        into.addToBin (k, from.count[static_cast<std::size_t> (k)], from.energy[static_cast<std::size_t> (k)]);
}

template <std::size_t NumBins>
bool countsAddUp (const LoudnessHistogram<NumBins>& a, const LoudnessHistogram<NumBins>& b)
{
    return b.total().count <= std::numeric_limits<std::int64_t>::max() - a.total().count;
}

// One line of a summary as a part, or why it is not one.
std::variant<AlbumPart, std::string> partOf (const juce::String& line)
{
    if (hasOverlongWholePart (line))
        return "holds a number of more digits than any value has";
    const auto entry = juce::JSON::parse (line);
    if (! entry.isObject() || ! entry["summaryOf"].isString())
        return "is not a file's summary";
    const auto version = wholeNumber (entry["schemaVersion"]);
    if (! version)
        return "has no schemaVersion";
    if (*version < oldestMergedVersion || *version > schemaVersion)
        return "is a summary of schema version " + std::to_string (*version) + "; this tool merges versions "
               + std::to_string (oldestMergedVersion) + " to " + std::to_string (schemaVersion);

    AlbumPart part;
    part.name = entry["summaryOf"].toString();
    const auto seconds = numberIn (entry["seconds"], 0.0, mostSeconds);
    if (! seconds)
        return "holds a length out of range";
    part.seconds = *seconds;

    const std::pair<const char*, float&> readings[] = {
        { "maxSamplePeak", part.maxSamplePeak },
        { "maxTruePeak", part.maxTruePeak },
        { "maxMomentary", part.maxMomentary },
        { "maxShortTerm", part.maxShortTerm },
    };
    for (const auto& [key, into] : readings)
    {
        const auto value = numberIn (entry[key], -mostDecibels, mostDecibels);
        if (! value)
            return std::string (key) + " is out of range";
        into = static_cast<float> (*value);
    }

    if (const auto why = readBins (entry["integratedBins"], part.integrated))
        return "integratedBins " + *why;
    if (const auto why = readBins (entry["rangeBins"], part.range))
        return "rangeBins " + *why;
    return part;
}
} // namespace

void Album::add (const AlbumPart& part)
{
    ++files;
    pooled.seconds += part.seconds;
    pooled.maxSamplePeak = std::max (pooled.maxSamplePeak, part.maxSamplePeak);
    pooled.maxTruePeak = std::max (pooled.maxTruePeak, part.maxTruePeak);
    pooled.maxMomentary = std::max (pooled.maxMomentary, part.maxMomentary);
    pooled.maxShortTerm = std::max (pooled.maxShortTerm, part.maxShortTerm);
    pool (pooled.integrated, part.integrated);
    pool (pooled.range, part.range);
}

AlbumFigures Album::figures() const
{
    AlbumFigures album;
    album.files = files;
    album.seconds = pooled.seconds;
    album.lufsI = LoudnessMeter::integratedOf (pooled.integrated);
    album.lra = loudnessRangeOf (pooled.range);
    album.maxMomentary = pooled.maxMomentary;
    album.maxShortTerm = pooled.maxShortTerm;
    album.maxSamplePeak = pooled.maxSamplePeak;
    album.maxTruePeak = pooled.maxTruePeak;
    // As the engine has it for one measurement: the highest true peak over the integrated loudness.
    if (album.lufsI != loudness::noLoudness && album.maxTruePeak > -100.0f)
        album.plr = album.maxTruePeak - album.lufsI;
    return album;
}

std::string summaryLine (const AlbumPart& part)
{
    return "{\"schemaVersion\":" + std::to_string (schemaVersion) + ",\"summaryOf\":" + jsonQuoted (part.name)
           + ",\"seconds\":" + jsonNumber (part.seconds) + ",\"maxSamplePeak\":" + jsonNumber (part.maxSamplePeak)
           + ",\"maxTruePeak\":" + jsonNumber (part.maxTruePeak) + ",\"maxMomentary\":" + jsonNumber (part.maxMomentary)
           + ",\"maxShortTerm\":" + jsonNumber (part.maxShortTerm) + ",\"integratedBins\":" + binsText (part.integrated)
           + ",\"rangeBins\":" + binsText (part.range) + "}\n";
}

bool Album::canTake (const AlbumPart& part) const
{
    return countsAddUp (pooled.integrated, part.integrated) && countsAddUp (pooled.range, part.range);
}

bool mergeSummary (const juce::File& file, Album& album, std::string& problem)
{
    if (! file.existsAsFile())
    {
        problem = "no such file";
        return false;
    }

    juce::StringArray lines;
    file.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].trim().isEmpty())
            continue;

        const auto where = "line " + std::to_string (i + 1) + ' ';
        auto part = partOf (lines[i]);
        if (const auto* why = std::get_if<std::string> (&part))
        {
            problem = where + *why;
            return false;
        }
        if (! album.canTake (std::get<AlbumPart> (part)))
        {
            problem = where + "brings the count of gating blocks past what can be added up";
            return false;
        }
        album.add (std::get<AlbumPart> (part));
    }
    return true;
}
