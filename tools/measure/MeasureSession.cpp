#include "MeasureSession.h"

#include "FileLayout.h"
#include "MeasuredInput.h"
#include "meter/Levels.h"
#include "meter/MeterEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
std::string fieldsOf (const MeterSnapshot& snapshot)
{
    std::string fields;
    for (std::size_t i = 0; i < meterReadings.size(); ++i)
    {
        fields += i == 0 ? "\"" : ",\"";
        fields += meterReadings[i].key;
        fields += "\":" + jsonNumber (snapshot[i]);
    }
    return fields;
}

// The highest true peak of any channel in the last host block, in dBFS.
float blockTruePeak (const MeterSnapshot& shown, const Readings& r)
{
    return std::max ({ shown[readingIndex ("tpL")], shown[readingIndex ("tpR")], linearToDbfs (r.otherTruePeak) });
}

// The peaks the engine reads are those of the last host block; a
// file's report wants the highest of all of them, on every channel.
struct PeakMaxima
{
    float samplePeak = -100.0f;
    float truePeak = -100.0f;

    void take (const MeterSnapshot& shown, const Readings& r)
    {
        samplePeak = std::max ({ samplePeak, shown[readingIndex ("pkL")], shown[readingIndex ("pkR")], linearToDbfs (r.otherSamplePeak) });
        truePeak = std::max (truePeak, blockTruePeak (shown, r));
    }
};

// The first sample at or after the n-th tenth of a second; past the end of
// the file (also for rates too absurd to compute with) it is one beyond it.
juce::int64 logPosition (int n, double rate, juce::int64 total)
{
    const double at = std::ceil (static_cast<double> (n) * rate / 10.0);
    return at <= static_cast<double> (total) ? static_cast<juce::int64> (at) : total + 1;
}

std::vector<LoudnessHistory::Point> allPointsOf (const LoudnessHistory& history)
{
    std::vector<LoudnessHistory::Point> all, piece (4096);
    LoudnessHistory::Cursor cursor;
    while (const auto count = history.read (cursor, piece))
        all.insert (all.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t> (count));
    return all;
}
} // namespace

std::string jsonQuoted (const juce::String& text)
{
    return jsonQuoted (std::string_view (text.toRawUTF8()));
}

FileMeasurement measureFile (const juce::File& file,
                             const juce::String& name,
                             const MeasureOptions& options,
                             juce::AudioFormatManager& formats)
{
    FileMeasurement result;
    result.name = name;
    const auto shownName = name.toStdString();

    std::string problem;
    auto input = openMeasuredInput (file, formats, problem);
    if (! input)
    {
        result.problem = problem;
        return result;
    }
    if (input->headerDisagreement)
        result.notes += "halvorine-measure: " + shownName + ": " + *input->headerDisagreement + '\n';
    const auto& reader = input->reader;

    const auto layout = layoutOfFile (*input, options.layout);
    if (const auto* why = std::get_if<std::string> (&layout))
    {
        result.problem = *why;
        return result;
    }
    const auto& fileLayout = std::get<ChannelLayout> (layout);
    const bool dualMono = options.dualMono && fileLayout.count == 1;
    result.layout = dualMono ? "dual mono" : std::string (fileLayout.name());

    const int channels = static_cast<int> (reader->numChannels);
    const double rate = reader->sampleRate;
    const int blockSize = std::max (1, options.blockSize);

    MeterEngine engine;
    engine.prepare (rate, dualMono ? ChannelLayout::stereo() : fileLayout);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    PeakMaxima maxima;

    const auto total = reader->lengthInSamples;
    const double logRate = rate > 0.0 ? rate : 44100.0;
    juce::int64 position = 0;
    int nextLog = 1;
    const bool everyTenth = options.log || options.keepPlotPoints;
    float tenthTruePeak = -100.0f;

    while (position < total)
    {
        // A logged line or plotted point carries the readings at its own
        // moment, so a host block that would run past that moment is cut there.
        auto end = std::min<juce::int64> (position + blockSize, total);
        if (everyTenth)
            end = std::min (end, logPosition (nextLog, logRate, total));

        const auto count = static_cast<int> (end - position);
        buffer.setSize (channels, count, false, false, true);
        // A decoder that gives up mid-file ends the file there: what it left
        // in the buffer is no audio.
        if (! reader->read (&buffer, 0, count, position, true, channels > 1))
        {
            result.notes += "halvorine-measure: " + shownName + ": decoding stopped after "
                            + juce::String (static_cast<double> (position) / logRate, 3).toStdString() + " s; measuring what came before\n";
            break;
        }
        const float* const played[] = { buffer.getReadPointer (0), buffer.getReadPointer (0) };
        engine.process ({ .channels = dualMono ? played : buffer.getArrayOfReadPointers(),
                          .numChannels = dualMono ? 2 : buffer.getNumChannels(),
                          .numSamples = count,
                          .silent = buffer.hasBeenCleared() });
        position += count;

        const auto now = snapshotOf (engine.readings());
        maxima.take (now, engine.readings());

        tenthTruePeak = std::max (tenthTruePeak, blockTruePeak (now, engine.readings()));
        while (everyTenth && position == logPosition (nextLog, logRate, total))
        {
            if (options.log)
                result.logLines += "{\"file\":" + jsonQuoted (name) + ",\"t\":" + jsonNumber (nextLog / 10.0) + ',' + fieldsOf (now) + "}\n";
            if (options.keepPlotPoints)
                result.plotPoints.push_back ({ now[readingIndex ("lufsM")], now[readingIndex ("lufsST")], tenthTruePeak });
            tenthTruePeak = -100.0f;
            ++nextLog;
        }
    }

    result.sampleRate = rate;
    result.channels = channels;
    result.seconds = rate > 0.0 ? static_cast<double> (position) / rate : 0.0;
    result.last = snapshotOf (engine.readings());
    result.maxSamplePeak = maxima.samplePeak;
    result.maxTruePeak = maxima.truePeak;
    if (options.keepTake)
        result.takePoints = allPointsOf (engine.history());

    if (options.keepAlbumPart)
    {
        auto& part = result.albumPart.emplace();
        part.name = name;
        part.seconds = result.seconds;
        part.maxSamplePeak = maxima.samplePeak;
        part.maxTruePeak = maxima.truePeak;
        part.maxMomentary = result.last[readingIndex ("maxMomentary")];
        part.maxShortTerm = result.last[readingIndex ("maxShortTerm")];
        part.integrated = engine.loudness().integratedGatingData();
        part.range = engine.loudness().rangeGatingData();
    }
    return result;
}
