#pragma once

#include "ChannelLayout.h"
#include "Loudness.h"
#include "LoudnessHistory.h"
#include "LoudnessMeter.h"
#include "Needle.h"
#include "TruePeak.h"

#include <array>

// One host block as the engine takes it: its channels in the order of the
// layout the engine was prepared for.
struct MeterBlock
{
    const float* const* channels = nullptr;
    int numChannels = 0;
    int numSamples = 0;
    bool playing = false; // the transport plays during this block
    bool resetRequested = false; // the user asked for the loudness to start again
    bool silent = false; // the host marks the block as silence, whatever it holds

    // A block with nothing to measure; it changes nothing.
    bool empty() const noexcept { return channels == nullptr || numChannels <= 0 || numSamples <= 0; }
};

// What the engine reads after a block. The peaks are the block's linear
// magnitudes: turned into dBFS where they are read, a few dozen times a second,
// not for every host block. The needles and the peaks per side are the front
// pair's (for one channel, that channel's on both sides); the other peaks are
// the highest of every other channel, 0 without any.
struct Readings
{
    float vuL = 0.0f, vuR = 0.0f;
    float samplePeakL = 0.0f, samplePeakR = 0.0f;
    float truePeakL = 0.0f, truePeakR = 0.0f;
    float otherSamplePeak = 0.0f, otherTruePeak = 0.0f;
    float shortTerm = loudness::noLoudness, integrated = loudness::noLoudness;
    float range = loudness::noRange;
    float momentary = loudness::noLoudness;
    float maxMomentary = loudness::noLoudness, maxShortTerm = loudness::noLoudness;
    float peakToLoudness = loudness::noRatio;

    bool operator== (const Readings&) const = default;
};

// The whole measuring path of one stream of up to eight channels: VU needles
// and peaks of the front pair, peaks of every other channel, loudness of all
// of them with its maxima and range, and the take's history. A transport
// that starts playing and a user's reset each start the loudness again.
// One thread calls prepare() and process(); after construction it never
// allocates, locks or waits. The history alone may be read from another
// thread, through its own reader.
class MeterEngine
{
public:
    MeterEngine() noexcept;

    // Rates outside those the meters are built for run as the fallback rate;
    // a layout that is not usable measures as stereo.
    void prepare (double sampleRate, const ChannelLayout& layout) noexcept;

    // The layout a stream of this many channels has when nothing says otherwise.
    void prepare (double sampleRate, int numChannels) noexcept { prepare (sampleRate, ChannelLayout::forChannelCount (numChannels)); }
    void process (const MeterBlock&) noexcept;

    const Readings& readings() const noexcept { return current; }
    const LoudnessHistory& history() const noexcept { return loudnessHistory; }
    const LoudnessMeter& loudness() const noexcept { return loudnessMeter; }

private:
    void startTake() noexcept;
    void measureLoudnessAndPeaks (const MeterBlock& block, LoudnessMeter::Front front) noexcept;
    void readLoudness() noexcept;

    float invSampleRate = static_cast<float> (1.0 / 44100.0);
    std::array<Needle, 2> needle {};
    std::array<std::array<float, truepeak::taps>, 2> truePeakHistory {};
    // The channels other than the front pair: only their peaks are measured here.
    int otherChannels = 0;
    std::array<int, ChannelLayout::mostChannels> otherChannel {};
    std::array<std::array<float, truepeak::taps>, ChannelLayout::mostChannels> otherTruePeakHistory {};
    bool wasPlaying = false;
    LoudnessMeter loudnessMeter;
    LoudnessHistory loudnessHistory;
    float blockTruePeak = 0.0f;
    Readings current;
};
