#include "MeterEngine.h"

#include "NoDenormals.h"
#include "SampleRates.h"

#include <algorithm>

MeterEngine::MeterEngine() noexcept { prepare (sampleRates::fallback, ChannelLayout::stereo()); }

void MeterEngine::prepare (double sampleRate, const ChannelLayout& layout) noexcept
{
    // Hosts have been seen to pass 0 before they know their rate; an infinite or
    // absurd rate would freeze the needles or break the loudness block length.
    const double fs = sampleRates::usableOrFallback (sampleRate);
    invSampleRate = static_cast<float> (1.0 / fs);

    loudnessMeter.prepare (fs, layout);
    const auto& measured = loudnessMeter.layout();
    const auto front = loudnessMeter.frontOf (measured.count);
    otherChannels = 0;
    for (int c = 0; c < measured.count; ++c)
        if (c != front.left && c != front.right)
            otherChannel[(size_t) otherChannels++] = c;

    startTake();
    wasPlaying = false;
    for (auto& n : needle)
        n.rest();
    for (auto& h : truePeakHistory)
        h.fill (0.0f);
    for (auto& h : otherTruePeakHistory)
        h.fill (0.0f);
    current = {};
    readLoudness();
}

void MeterEngine::process (const MeterBlock& block) noexcept
{
    if (block.empty())
        return;

    const ScopedFlushDenormals flushDenormals;

    const auto front = loudnessMeter.frontOf (block.numChannels);
    if (front.left == front.right)
    {
        needle[0].run (block.channels[front.left], block.numSamples, invSampleRate);
        needle[1] = needle[0];
    }

    const bool transportStarted = block.playing && ! wasPlaying;
    wasPlaying = block.playing;
    if (transportStarted)
    {
        loudnessMeter.fullReset();
        startTake();
    }

    if (block.resetRequested)
    {
        loudnessMeter.requestedReset();
        startTake();
    }

    measureLoudnessAndPeaks (block, front);
    current.vuL = needle[0].reading();
    current.vuR = needle[1].reading();
    readLoudness();
}

// The host block is cut where 100 ms loudness blocks end, so that each point of
// the history gets the true peak of its own span; the detectors carry their
// state across the cuts, so the readings are those of the uncut block.
void MeterEngine::measureLoudnessAndPeaks (const MeterBlock& block, LoudnessMeter::Front front) noexcept
{
    const int numSamples = block.numSamples;
    const bool stereo = front.left != front.right;
    const float* left = block.channels[front.left];
    // Channels past the layout's are not measured, so the pointers of its own suffice.
    const int numChannels = std::min (block.numChannels, ChannelLayout::mostChannels);
    const int others = front.wholeLayout ? otherChannels : 0;
    std::array<const float*, ChannelLayout::mostChannels> channels {};

    float trueLeft = 0.0f, trueRight = 0.0f, sampleLeft = 0.0f, sampleRight = 0.0f;
    float trueOther = 0.0f, sampleOther = 0.0f;

    // Needles and true peaks ride through the K-weighting filters' loop; the
    // needles settle where the host block ends, not where it is cut.
    LoudnessMeter::StereoRiders riders { needle, invSampleRate, truePeakHistory };

    for (int done = 0; done < numSamples;)
    {
        const int untilBlockEnd = loudnessMeter.samplesUntilBlockEnd();
        const int span = std::min (numSamples - done, untilBlockEnd);
        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c] = block.channels[c] + done;

        float spanLeft = 0.0f, spanRight = 0.0f, spanOther = 0.0f;
        if (stereo)
        {
            riders.peaks = {};
            loudnessMeter.process (channels.data(), numChannels, span, riders);
            spanLeft = riders.peaks[0].truePeak();
            spanRight = riders.peaks[1].truePeak();
            sampleLeft = std::max (sampleLeft, riders.peaks[0].samples);
            sampleRight = std::max (sampleRight, riders.peaks[1].samples);
        }
        else
        {
            const auto peaks = truepeak::measure (left + done, span, truePeakHistory[0].data());
            spanLeft = spanRight = peaks.truePeak();
            sampleLeft = sampleRight = std::max (sampleLeft, peaks.samples);
            loudnessMeter.process (channels.data(), numChannels, span);
        }
        for (int o = 0; o < others; ++o)
        {
            const auto c = otherChannel[(size_t) o];
            const auto peaks = truepeak::measure (channels[(size_t) c], span, otherTruePeakHistory[(size_t) o].data());
            spanOther = std::max (spanOther, peaks.truePeak());
            sampleOther = std::max (sampleOther, peaks.samples);
        }
        trueLeft = std::max (trueLeft, spanLeft);
        trueRight = std::max (trueRight, spanRight);
        trueOther = std::max (trueOther, spanOther);
        blockTruePeak = std::max ({ blockTruePeak, spanLeft, spanRight, spanOther });
        done += span;

        if (span == untilBlockEnd)
        {
            loudnessHistory.push (loudnessMeter.momentary(), loudnessMeter.shortTerm(), loudnessMeter.integrated(), blockTruePeak);
            blockTruePeak = 0.0f;
        }
    }

    if (stereo)
        riders.settleNeedles();

    // A block the host marks as cleared is silence, whatever its buffer holds.
    const bool silent = block.silent;
    current.samplePeakL = silent ? 0.0f : sampleLeft;
    current.samplePeakR = silent ? 0.0f : sampleRight;
    current.otherSamplePeak = silent ? 0.0f : sampleOther;
    current.truePeakL = trueLeft;
    current.truePeakR = trueRight;
    current.otherTruePeak = trueOther;
    loudnessMeter.takeTruePeak (std::max ({ trueLeft, trueRight, trueOther }));
}

// Every loudness reset drops the 100 ms block being collected, and with it the
// peak gathered for that block's point.
void MeterEngine::startTake() noexcept
{
    loudnessHistory.startTake();
    blockTruePeak = 0.0f;
}

void MeterEngine::readLoudness() noexcept
{
    current.shortTerm = loudnessMeter.shortTerm();
    current.integrated = loudnessMeter.integrated();
    current.range = loudnessMeter.range();
    current.momentary = loudnessMeter.momentary();
    current.maxMomentary = loudnessMeter.maxMomentary();
    current.maxShortTerm = loudnessMeter.maxShortTerm();
    current.peakToLoudness = loudnessMeter.peakToLoudnessRatio();
}
