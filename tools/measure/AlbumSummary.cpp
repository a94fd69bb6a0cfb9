#include "AlbumSummary.h"

#include "MeasureSession.h"
#include "ResultRecords.h"
#include "meter/LoudnessRange.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace
{
// Energies are written in scientific notation with every digit they need,
// which any correct reader turns back into the very same double.
std::string exactEnergy (double value)
{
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

template <std::size_t NumBins>
bool readBins (const juce::var& bins, LoudnessHistogram<NumBins>& histogram)
{
    if (! bins.isArray())
        return false;
    for (const auto& bin : *bins.getArray())
    {
        if (! bin.isArray() || bin.size() != 3)
            return false;
        const auto k = static_cast<juce::int64> (bin[0]);
        const auto count = static_cast<juce::int64> (bin[1]);
        const auto energy = static_cast<double> (bin[2]);
        if (k < 0 || k >= static_cast<juce::int64> (NumBins) || count < 0 || ! std::isfinite (energy) || energy < 0.0)
            return false;
        histogram.addToBin (static_cast<int> (k), count, energy);
    }
    return true;
}

template <std::size_t NumBins>
void pool (LoudnessHistogram<NumBins>& into, const LoudnessHistogram<NumBins>& from)
{
    for (int k = from.firstWritten; k <= from.lastWritten; ++k)
        into.addToBin (k, from.count[static_cast<std::size_t> (k)], from.energy[static_cast<std::size_t> (k)]);
}

float finiteOr (const juce::var& value, float fallback)
{
    const auto number = static_cast<double> (value);
    return value.isDouble() || value.isInt() || value.isInt64() ? (std::isfinite (number) ? static_cast<float> (number) : fallback) : fallback;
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

std::optional<std::vector<AlbumPart>> readSummary (const juce::File& file, std::string& problem)
{
    if (! file.existsAsFile())
    {
        problem = "no such file";
        return std::nullopt;
    }

    std::vector<AlbumPart> parts;
    juce::StringArray lines;
    file.readLines (lines);
    int lineNumber = 0;
    for (const auto& line : lines)
    {
        ++lineNumber;
        if (line.trim().isEmpty())
            continue;

        const auto entry = juce::JSON::parse (line);
        AlbumPart part;
        part.name = entry["summaryOf"].toString();
        part.seconds = static_cast<double> (entry["seconds"]);
        part.maxSamplePeak = finiteOr (entry["maxSamplePeak"], -100.0f);
        part.maxTruePeak = finiteOr (entry["maxTruePeak"], -100.0f);
        part.maxMomentary = finiteOr (entry["maxMomentary"], loudness::noLoudness);
        part.maxShortTerm = finiteOr (entry["maxShortTerm"], loudness::noLoudness);
        if (! entry.hasProperty ("summaryOf") || ! std::isfinite (part.seconds) || part.seconds < 0.0
            || ! readBins (entry["integratedBins"], part.integrated) || ! readBins (entry["rangeBins"], part.range))
        {
            problem = "line " + std::to_string (lineNumber) + " is not a file's summary";
            return std::nullopt;
        }
        parts.push_back (std::move (part));
    }
    return parts;
}
