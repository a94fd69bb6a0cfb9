#pragma once

#include "Biquad.h"
#include "ChannelLayout.h"
#include "Loudness.h"
#include "LoudnessHistogram.h"
#include "MomentaryLoudness.h"
#include "Needle.h"
#include "NeedleStep.h"
#include "TruePeak.h"

#include <array>
#include <cstdint>

// K-weighted loudness of the channels of a layout, each weighted as its
// speaker counts: 100 ms block energies on a sample-accurate grid, the momentary loudness of the last 400 ms on steps of
// a tenth of a block, the short-term loudness of the last 3 s, the gated
// integrated loudness and the loudness range, and since the last reset the
// loudest momentary and short-term values and the peak-to-loudness ratio.
// A fixed-size value: it never allocates and never locks.
class LoudnessMeter
{
public:
    static constexpr int ringSlots = 30;
    static constexpr int gatingBlockSlots = 4;
    static constexpr int stepsPerBlock = 10;

    using IntegratedHistogram = LoudnessHistogram<1000>;
    using RangeHistogram = LoudnessHistogram<750>;

    // A layout that is not usable measures as stereo.
    void prepare (double effectiveSampleRate, const ChannelLayout& layout) noexcept;
    void prepare (double effectiveSampleRate, int inputChannels) noexcept { prepare (effectiveSampleRate, ChannelLayout::forChannelCount (inputChannels)); }

    // channels[c] for c < numChannels hold numSamples samples each, in the
    // layout's order. A block of fewer channels than the layout is measured
    // by its first one or two, as a mono or stereo stream.
    void process (const float* const* channels, int numChannels, int numSamples) noexcept;

    // Which channels of a block of numChannels are the front pair (both the
    // same for one channel) and whether the block holds the whole layout.
    struct Front
    {
        int left, right;
        bool wholeLayout;
    };
    Front frontOf (int numChannels) const noexcept;

    // The layout as measured: the one prepared for, or stereo for one not usable.
    const ChannelLayout& layout() const noexcept { return measuredLayout; }

    // What rides along when measuring a stereo pair: its needles, dt seconds
    // a sample, and its true-peak detectors' histories, each driven exactly as
    // by Needle::runPair() and truepeak::measure(); `peaks` gathers what the
    // samples processed with it peak at.
    //
    // One set of riders serves a whole host block, however many calls the
    // caller cuts it into: the needles' state is carried unsettled through
    // them all and settled by settleNeedles() once the block ends, so a
    // non-finite sample rests the needles at the end of the host block that
    // held it, as a mono needle's run over that block does.
    struct StereoRiders
    {
        std::array<Needle, 2>& needles;
        float dt;
        std::array<std::array<float, truepeak::taps>, 2>& truePeakHistories;
        std::array<truepeak::Peaks, 2> peaks {};
        needle::Pair positions { needles[0].position, needles[1].position };
        needle::Pair velocities { needles[0].velocity, needles[1].velocity };

        void settleNeedles() noexcept
        {
            needles[0].settle (positions[0], velocities[0]);
            needles[1].settle (positions[1], velocities[1]);
        }
    };

    // The same, with the riders of the front pair, or of the first two channels
    // when the front is one channel (numChannels at least 2). On a front pair
    // they run in the same loop as its K-weighting filters, which costs little
    // more than the filters alone.
    void process (const float* const* channels, int numChannels, int numSamples, StereoRiders& riders) noexcept;

    // The caller's true peak of the audio just processed, as a linear
    // magnitude, for the peak-to-loudness ratio.
    void takeTruePeak (float magnitude) noexcept;

    // Transport start: everything loudness-related begins from nothing.
    void fullReset() noexcept;

    // A user's reset: integrated loudness, range, momentary loudness and the
    // maxima start again while the short-term window keeps sliding over the
    // audio it already holds.
    void requestedReset() noexcept;

    float momentary() const noexcept { return momentaryLoudness.reading(); }
    float shortTerm() const noexcept { return shortTermReading; }
    float integrated() const noexcept { return integratedReading; }
    float range() const noexcept { return rangeReading; }
    float maxMomentary() const noexcept { return momentaryLoudness.maximum(); }
    float maxShortTerm() const noexcept { return maxShortTermReading; }
    float peakToLoudnessRatio() const noexcept { return peakToLoudnessReading; }

    // At least 1: processing this many samples completes the 100 ms block.
    int samplesUntilBlockEnd() const noexcept { return blockLength - runningCount; }

    int getBlockLength() const noexcept { return blockLength; }
    int getChannelCount() const noexcept { return measuredLayout.count; }
    int getFilledBlocks() const noexcept { return filledBlocks; }
    int getWriteIndex() const noexcept { return writeIndex; }
    const Biquad& getShelfDesign() const noexcept { return shelfDesign; }
    const Biquad& getHighPassDesign() const noexcept { return highPassDesign; }
    // In MomentaryLoudness's lanes: the front pair's channels, the others' weighted sum.
    double getBlockEnergy (int lane, int slot) const noexcept { return blockEnergy[(size_t) lane][(size_t) slot]; }

    // The gating data behind the integrated loudness and the range, for
    // readers that pool several measurements into one (an album). Read it
    // between blocks on the thread that processes, never from elsewhere.
    const IntegratedHistogram& integratedGatingData() const noexcept { return integratedHistogram; }
    const RangeHistogram& rangeGatingData() const noexcept { return rangeHistogram; }

    // The integrated loudness of gating blocks pooled in a histogram.
    static float integratedOf (const IntegratedHistogram& histogram) noexcept;

private:
    static constexpr std::size_t lanes = MomentaryLoudness::lanes;
    static constexpr int mostOthers = ChannelLayout::mostChannels - 2;

    void processWith (const float* const* channels, int numChannels, int numSamples, StereoRiders* riders) noexcept;
    void addOthers (const float* const* channels, int done, int stretch) noexcept;
    template <typename Pass>
    void inStretches (int numSamples, int frontChannels, Pass&& pass) noexcept;
    int stepEnd() const noexcept;
    void completeStep (int frontChannels) noexcept;
    void completeBlock (int frontChannels) noexcept;
    double updateShortTerm() noexcept;
    void takeInShortTerm (double meanSquare) noexcept;
    void addGatingBlock() noexcept;
    void updateIntegrated() noexcept;
    void updatePeakToLoudness() noexcept;
    void clearFilterStates() noexcept;
    void clearRunningBlock() noexcept;
    void restartMomentaryAndMaxima() noexcept;

    double sampleRate = 48000.0;
    ChannelLayout measuredLayout = ChannelLayout::stereo();
    // Found once here, as every block asks for them.
    int frontLeft = 0, frontRight = 1;
    int blockLength = 4800;
    Biquad shelfDesign;
    Biquad highPassDesign;

    // The front pair, filtered side by side.
    std::array<Biquad, 2> shelf {};
    std::array<Biquad, 2> highPass {};

    // The other channels that count (not the LFE), each filtered alone.
    int weightedOthers = 0;
    std::array<int, mostOthers> otherChannel {};
    std::array<double, mostOthers> otherWeight {};
    std::array<Biquad, mostOthers> otherShelf {};
    std::array<Biquad, mostOthers> otherHighPass {};
    std::array<double, mostOthers> otherSum {};
    std::array<double, mostOthers> otherStepStartSum {};

    std::array<std::array<double, ringSlots>, lanes> blockEnergy {};
    std::array<int, ringSlots> blockSamples {};
    int writeIndex = 0;
    int filledBlocks = 0;
    int momentaryBlocks = 0;
    std::array<double, 2> runningSum {};
    int runningCount = 0;
    int stepIndex = 0;
    std::array<double, 2> stepStartSum {};
    int stepStartCount = 0;
    MomentaryLoudness momentaryLoudness;
    IntegratedHistogram integratedHistogram;
    RangeHistogram rangeHistogram;

    float shortTermReading = loudness::noLoudness;
    float integratedReading = loudness::noLoudness;
    float rangeReading = loudness::noRange;
    double maxShortTermMeanSquare = 0.0;
    float maxShortTermReading = loudness::noLoudness;
    float maxTruePeak = 0.0f;
    float peakToLoudnessReading = loudness::noRatio;
};
