#include "MeasureSession.h"

#include "MeasuredInput.h"
#include "MeterReadings.h"
#include "PrepareForStreaming.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace
{
// Shortest text that reads back as the same value: readings are 32-bit
// floats, positions and rates are doubles and keep all their digits.
template <typename Number>
std::string number (Number value)
{
    std::array<char, 32> text {};
    const auto result = std::to_chars (text.data(), text.data() + text.size(), value);
    return std::string (text.data(), result.ptr);
}

std::string quoted (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text)).toStdString();
}

std::string fieldsOf (const MeterSnapshot& snapshot)
{
    std::string fields;
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        fields += i == 0 ? "\"" : ",\"";
        fields += meterReadings[i].key;
        fields += "\":" + number (snapshot[i]);
    }
    return fields;
}

// The peaks the processor publishes are those of the last host block; a
// file's report wants the highest of all of them.
struct PeakMaxima
{
    float samplePeak = -100.0f;
    float truePeak = -100.0f;

    void take (const MeterSnapshot& r)
    {
        samplePeak = std::max ({ samplePeak, r[readingIndex ("pkL")], r[readingIndex ("pkR")] });
        truePeak = std::max ({ truePeak, r[readingIndex ("tpL")], r[readingIndex ("tpR")] });
    }
};

// The first sample at or after the n-th tenth of a second; past the end of
// the file (also for rates too absurd to compute with) it is one beyond it.
juce::int64 logPosition (int n, double rate, juce::int64 total)
{
    const double at = std::ceil (static_cast<double> (n) * rate / 10.0);
    return at <= static_cast<double> (total) ? static_cast<juce::int64> (at) : total + 1;
}
} // namespace

bool measureFile (const juce::File& file,
                  const MeasureOptions& options,
                  juce::AudioFormatManager& formats,
                  std::ostream& out,
                  std::ostream& err)
{
    const auto name = file.getFullPathName();
    std::string problem;
    auto input = openMeasuredInput (file, formats, problem);
    if (! input)
    {
        err << "halvorine-measure: cannot read " << name.toStdString() << ": " << problem << '\n';
        return false;
    }
    if (input->headerDisagreement)
        err << "halvorine-measure: " << name.toStdString() << ": " << *input->headerDisagreement << '\n';
    const auto& reader = input->reader;

    const int fileChannels = static_cast<int> (reader->numChannels);
    const int channels = std::min (fileChannels, 2);
    if (fileChannels > 2)
        err << "halvorine-measure: " << name.toStdString() << " has " << fileChannels
            << " channels; measuring the first two\n";

    const double rate = reader->sampleRate;
    const int blockSize = std::max (1, options.blockSize);

    QuorvelAudioProcessor processor;
    prepareForStreaming (processor, channels, rate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    PeakMaxima maxima;

    const auto total = reader->lengthInSamples;
    const double logRate = rate > 0.0 ? rate : 44100.0;
    juce::int64 position = 0;
    int nextLog = 1;

    while (position < total)
    {
        // A logged line carries the readings at its own moment, so a host
        // block that would run past that moment is cut there.
        auto end = std::min<juce::int64> (position + blockSize, total);
        if (options.log)
            end = std::min (end, logPosition (nextLog, logRate, total));

        const auto count = static_cast<int> (end - position);
        buffer.setSize (channels, count, false, false, true);
        reader->read (&buffer, 0, count, position, true, channels > 1);
        processor.processBlock (buffer, midi);
        position += count;

        const auto now = readMeterSnapshot (processor);
        maxima.take (now);

        while (options.log && position == logPosition (nextLog, logRate, total))
        {
            out << "{\"file\":" << quoted (name) << ",\"t\":" << number (nextLog / 10.0) << ',' << fieldsOf (now) << "}\n";
            ++nextLog;
        }
    }

    const auto last = readMeterSnapshot (processor);
    out << "{\"file\":" << quoted (name) << ",\"sampleRate\":" << number (rate) << ",\"channels\":" << fileChannels
        << ",\"seconds\":" << number (rate > 0.0 ? static_cast<double> (total) / rate : 0.0) << ',' << fieldsOf (last)
        << ",\"maxSamplePeak\":" << number (maxima.samplePeak) << ",\"maxTruePeak\":" << number (maxima.truePeak) << "}\n";
    out.flush();
    return true;
}
