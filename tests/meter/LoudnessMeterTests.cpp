#include "LoudnessFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

namespace
{
constexpr double rate = 48000.0;

struct Reading
{
    float shortTerm, integrated, range, momentary, maxMomentary, maxShortTerm;
    bool operator== (const Reading&) const = default;
};

Reading readingOf (const LoudnessMeter& m)
{
    return { m.shortTerm(), m.integrated(), m.range(), m.momentary(), m.maxMomentary(), m.maxShortTerm() };
}

constexpr Reading nothingMeasured { -300.0f, -300.0f, -1.0f, -300.0f, -300.0f, -300.0f };

// The readings at the end of every host block, keyed by the samples fed so far.
std::vector<std::pair<std::size_t, Reading>> readingsAtBlockEnds (const std::vector<float>& left,
                                                                  const std::vector<float>& right,
                                                                  const std::vector<int>& blockSizes)
{
    auto meter = preparedMeter (rate);
    std::vector<std::pair<std::size_t, Reading>> out;
    std::size_t pos = 0, b = 0;
    while (pos < left.size())
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSizes[b++ % blockSizes.size()]), left.size() - pos);
        const float* channels[2] = { left.data() + pos, right.data() + pos };
        meter.process (channels, 2, static_cast<int> (n));
        pos += n;
        out.emplace_back (pos, readingOf (meter));
    }
    return out;
}
} // namespace

TEST (LoudnessMeter, BlockLengthIsATenthOfASecond)
{
    for (const auto& [fs, expected] : { std::pair { 44100.0, 4410 }, { 48000.0, 4800 }, { 96000.0, 9600 }, { 5.0, 1 } })
        EXPECT_EQ (preparedMeter (fs).getBlockLength(), expected) << fs;
}

TEST (LoudnessMeter, BlockEnergiesIgnoreHostBlockSize)
{
    const auto left = signals::sine (997.0, -10.0, 0.1, rate);
    const auto right = signals::sine (2000.0, -20.0, 0.1, rate);

    auto reference = preparedMeter (rate);
    feed (reference, left, &right, 4800);
    ASSERT_EQ (reference.getFilledBlocks(), 1);

    for (const int blockSize : { 1, 64, 1000 })
    {
        auto meter = preparedMeter (rate);
        feed (meter, left, &right, blockSize);
        EXPECT_EQ (meter.getFilledBlocks(), 1) << blockSize;
        EXPECT_EQ (meter.getBlockEnergy (0, 0), reference.getBlockEnergy (0, 0)) << blockSize;
        EXPECT_EQ (meter.getBlockEnergy (1, 0), reference.getBlockEnergy (1, 0)) << blockSize;
    }
}

TEST (LoudnessMeter, ReadingsIgnoreHostBlockSize)
{
    // Level steps, so that the short-term, integrated and range values all move.
    const auto left = signals::toneSequence (997.0, { { -20.0, 2.5 }, { -32.0, 2.0 }, { -14.0, 1.5 } }, rate);
    auto right = signals::toneSequence (440.0, { { -26.0, 3.0 }, { -18.0, 3.0 } }, rate);
    right.resize (left.size());

    // One sample at a time gives the reading at every sample position.
    const auto perSample = readingsAtBlockEnds (left, right, { 1 });

    std::mt19937 random (7);
    std::vector<int> randomSizes;
    for (int i = 0; i < 500; ++i)
        randomSizes.push_back (std::uniform_int_distribution<int> (1, 6000) (random));

    for (const auto& sizes : std::vector<std::vector<int>> { { 64 }, { 1000 }, { 4800 }, { 4800 * 7 }, randomSizes })
    {
        for (const auto& [pos, reading] : readingsAtBlockEnds (left, right, sizes))
            ASSERT_EQ (reading, perSample[pos - 1].second) << "block size " << sizes.front() << ", sample " << pos;
    }
}

TEST (LoudnessMeter, SilenceHasNoLoudness)
{
    auto meter = preparedMeter (rate);
    feedStereo (meter, std::vector<float> (48000 * 5, 0.0f));
    EXPECT_EQ (meter.getBlockEnergy (0, 3), 0.0);
    EXPECT_EQ (readingOf (meter), nothingMeasured);
}

TEST (LoudnessMeter, SineLevels)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        int channels;
        float latest, integrated, loudest;
    };
    const Case cases[] = {
        { "0 dBFS stereo, 5 s", signals::sine (997.0, 0.0, 5.0, rate), 2, 0.0f, 0.0f, 0.0f },
        { "0 dBFS mono, 5 s", signals::sine (997.0, 0.0, 5.0, rate), 1, -3.01f, -3.01f, -3.01f },
        { "-23 dBFS stereo, 5 s", signals::sine (997.0, -23.0, 5.0, rate), 2, -23.0f, -23.0f, -23.0f },
        { "-20 dBFS stereo, 1 s: not diluted by the empty window", signals::sine (997.0, -20.0, 1.0, rate), 2, -20.0f, -20.0f, -20.0f },
        { "-75 dBFS: below the absolute gate", signals::sine (997.0, -75.0, 4.0, rate), 2, -75.0f, -300.0f, -75.0f },
        { "-20 then -35: quiet half gated out", signals::toneSequence (997.0, { { -20.0, 10.0 }, { -35.0, 10.0 } }, rate), 2, -35.0f, -20.06f, -20.0f },
        { "-20 then -25: both halves count", signals::toneSequence (997.0, { { -20.0, 10.0 }, { -25.0, 10.0 } }, rate), 2, -25.0f, -21.78f, -20.0f },
    };

    // A steady tone reads the same on every time scale, so the momentary and
    // short-term readings end at the last level and their maxima at the loudest.
    for (const auto& c : cases)
    {
        auto meter = preparedMeter (rate, c.channels);
        feed (meter, c.signal, c.channels == 2 ? &c.signal : nullptr, 512);
        EXPECT_NEAR (meter.shortTerm(), c.latest, 0.011f) << c.name;
        EXPECT_NEAR (meter.momentary(), c.latest, 0.011f) << c.name;
        EXPECT_NEAR (meter.integrated(), c.integrated, 0.011f) << c.name;
        EXPECT_NEAR (meter.maxShortTerm(), c.loudest, 0.011f) << c.name;
        EXPECT_NEAR (meter.maxMomentary(), c.loudest, 0.011f) << c.name;
    }
}

TEST (LoudnessMeter, MonoIgnoresASecondChannel)
{
    const auto tone = signals::sine (997.0, -10.0, 1.0, rate);
    const auto noise = signals::sine (50.0, 0.0, 1.0, rate);

    auto mono = preparedMeter (rate, 1);
    feed (mono, tone, &noise, 480);
    auto reference = preparedMeter (rate, 1);
    feed (reference, tone, nullptr, 480);

    EXPECT_EQ (mono.getChannelCount(), 1);
    EXPECT_EQ (readingOf (mono), readingOf (reference));
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ (mono.getBlockEnergy (1, slot), 0.0);
}

TEST (LoudnessMeter, StereoChannelsComputeExactlyAsSingleChannels)
{
    auto left = signals::sine (997.0, -10.0, 0.5, rate);
    auto right = signals::sine (60.0, -6.0, 0.5, rate);
    left[777] = std::numeric_limits<float>::quiet_NaN();
    right[9000] = std::numeric_limits<float>::infinity();

    auto stereo = preparedMeter (rate);
    feed (stereo, left, &right, 333);
    auto leftOnly = preparedMeter (rate, 1);
    feed (leftOnly, left, nullptr, 333);
    auto rightOnly = preparedMeter (rate, 1);
    feed (rightOnly, right, nullptr, 333);

    for (int slot = 0; slot < 5; ++slot)
    {
        EXPECT_EQ (stereo.getBlockEnergy (0, slot), leftOnly.getBlockEnergy (0, slot)) << slot;
        EXPECT_EQ (stereo.getBlockEnergy (1, slot), rightOnly.getBlockEnergy (0, slot)) << slot;
    }
}

TEST (LoudnessMeter, NonFiniteSampleIsSilenceForItsChannelOnly)
{
    const auto left = signals::sine (997.0, -10.0, 0.1, rate);
    const auto right = signals::sine (1500.0, -12.0, 0.1, rate);

    auto clean = preparedMeter (rate);
    feed (clean, left, &right, 4800);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto spoiled = left;
        spoiled[2400] = bad;
        auto meter = preparedMeter (rate);
        feed (meter, spoiled, &right, 4800);

        EXPECT_EQ (meter.getBlockEnergy (1, 0), clean.getBlockEnergy (1, 0));
        EXPECT_TRUE (std::isfinite (meter.getBlockEnergy (0, 0)));
        EXPECT_NEAR (meter.getBlockEnergy (0, 0), clean.getBlockEnergy (0, 0), 0.02 * clean.getBlockEnergy (0, 0));
        for (const float reading : { meter.shortTerm(), meter.momentary(), meter.maxMomentary(), meter.maxShortTerm() })
            EXPECT_TRUE (std::isfinite (reading));
    }
}

TEST (LoudnessMeter, AbsurdlyLoudAudioStillGivesReadings)
{
    // Far beyond full scale, its gating blocks share the top bin of the
    // histograms; the gates must not rise above every bin and leave nothing.
    auto meter = preparedMeter (rate);
    auto blast = signals::sine (997.0, 0.0, 0.5, rate);
    for (auto& s : blast)
        s *= 3.0e37f;
    feedStereo (meter, blast);
    feedStereo (meter, signals::sine (997.0, -20.0, 5.0, rate));

    EXPECT_GT (meter.integrated(), 29.9f);
    for (const float reading : { meter.integrated(), meter.momentary(), meter.maxMomentary(), meter.maxShortTerm() })
        EXPECT_TRUE (std::isfinite (reading));
    EXPECT_GE (meter.range(), 0.0f);
    EXPECT_NEAR (meter.shortTerm(), -20.0f, 0.01f);
}

TEST (LoudnessMeter, RequestedResetKeepsTheShortTermWindow)
{
    auto meter = preparedMeter (rate);
    feedStereo (meter, signals::sine (997.0, -20.0, 4.0, rate));
    feedStereo (meter, std::vector<float> (4800 * 5, 0.0f));
    const float shortTerm = meter.shortTerm();

    meter.requestedReset();
    EXPECT_EQ (meter.integrated(), -300.0f);
    EXPECT_EQ (meter.range(), -1.0f);
    EXPECT_EQ (meter.shortTerm(), shortTerm);

    // Silence after the reset: nothing to integrate, but the window still
    // reaches back into the tone.
    feedStereo (meter, std::vector<float> (4800 * 10, 0.0f));
    EXPECT_EQ (meter.integrated(), -300.0f);
    EXPECT_NEAR (meter.shortTerm(), -20.0f + 10.0f * std::log10 (1.5f / 3.0f), 0.02f);
}

TEST (LoudnessMeter, FullResetStartsFromNothing)
{
    auto meter = preparedMeter (rate);
    feedStereo (meter, signals::sine (997.0, -20.0, 4.0, rate));
    meter.fullReset();
    EXPECT_EQ (readingOf (meter), nothingMeasured);
    EXPECT_EQ (meter.getFilledBlocks(), 0);

    feedStereo (meter, signals::sine (997.0, -30.0, 0.1, rate), 4800);
    EXPECT_NEAR (meter.shortTerm(), -30.0f, 0.02f);
    EXPECT_NEAR (meter.integrated(), -30.0f, 0.02f);
}

TEST (LoudnessMeter, MomentaryWaitsFor400msAfterEitherReset)
{
    const auto tone = signals::sine (997.0, -20.0, 0.4, rate);
    const std::vector<float> allButOne (tone.begin(), tone.end() - 1);
    const std::vector<float> last (tone.end() - 1, tone.end());

    for (const bool transportStart : { true, false })
    {
        auto meter = preparedMeter (rate);
        feedStereo (meter, signals::sine (997.0, -10.0, 2.0, rate));
        transportStart ? meter.fullReset() : meter.requestedReset();
        EXPECT_EQ (meter.momentary(), -300.0f) << transportStart;
        EXPECT_EQ (meter.maxMomentary(), -300.0f) << transportStart;
        EXPECT_EQ (meter.maxShortTerm(), -300.0f) << transportStart;

        feedStereo (meter, allButOne, 333);
        EXPECT_EQ (meter.momentary(), -300.0f) << transportStart;
        EXPECT_EQ (meter.maxMomentary(), -300.0f) << transportStart;

        feedStereo (meter, last);
        EXPECT_NEAR (meter.momentary(), -20.0f, 0.02f) << transportStart;
        EXPECT_NEAR (meter.maxMomentary(), -20.0f, 0.02f) << transportStart;
    }
}

TEST (LoudnessMeter, SilenceAfterLoudnessKeepsTheMaxima)
{
    auto meter = preparedMeter (rate, 1);
    feed (meter, signals::sine (997.0, -20.0, 4.0, rate), nullptr, 512);
    feed (meter, std::vector<float> (48000 * 4, 0.0f), nullptr, 512);
    EXPECT_LT (meter.momentary(), -100.0f) << "only the filters' fading tail is left";
    EXPECT_LT (meter.shortTerm(), -100.0f);
    EXPECT_NEAR (meter.maxMomentary(), -23.01f, 0.02f);
    EXPECT_NEAR (meter.maxShortTerm(), -23.01f, 0.02f);
}

TEST (LoudnessMeter, PeakToLoudnessRatioNeedsAPeakAndAnIntegratedLoudness)
{
    auto meter = preparedMeter (rate);
    meter.takeTruePeak (0.5f);
    EXPECT_EQ (meter.peakToLoudnessRatio(), -300.0f) << "no integrated loudness yet";

    feedStereo (meter, signals::sine (997.0, -20.0, 1.0, rate));
    EXPECT_NEAR (meter.peakToLoudnessRatio(), -6.02f + 20.0f, 0.02f);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f, 0.25f })
        meter.takeTruePeak (bad);
    EXPECT_NEAR (meter.peakToLoudnessRatio(), -6.02f + 20.0f, 0.02f) << "only a finite, higher peak counts";

    meter.requestedReset();
    feedStereo (meter, signals::sine (997.0, -20.0, 1.0, rate));
    EXPECT_EQ (meter.peakToLoudnessRatio(), -300.0f) << "no peak since the reset";
    meter.takeTruePeak (0.1f);
    EXPECT_NEAR (meter.peakToLoudnessRatio(), 0.0f, 0.02f);
}

TEST (LoudnessMeter, RatesTooLowForTenStepsABlockStillMeasure)
{
    // At 5 Hz a block is one sample, so nine of its ten steps hold none.
    for (const double lowRate : { 5.0, 50.0 })
    {
        auto meter = preparedMeter (lowRate);
        feedStereo (meter, signals::sine (1.0, -20.0, 1.0, lowRate), 3);
        EXPECT_TRUE (std::isfinite (meter.momentary())) << lowRate;
        EXPECT_GT (meter.maxMomentary(), -300.0f) << lowRate;
        EXPECT_GT (meter.maxShortTerm(), -300.0f) << lowRate;
    }
}

TEST (LoudnessMeter, MaximumMomentaryCatchesABurstStartingAnywhere)
{
    // Offsets in steps of 7 ms fall everywhere between the 10 ms steps; the
    // best window misses at most 5 ms of the 400 ms burst, under 0.06 LU.
    for (int offsetMs = 0; offsetMs < 100; offsetMs += 7)
    {
        auto meter = preparedMeter (rate);
        feedStereo (meter, signals::toneSequence (1000.0, { { signals::silent, offsetMs / 1000.0 }, { -23.0, 0.4 }, { signals::silent, 1.0 } }, rate));
        EXPECT_GT (meter.maxMomentary(), -23.06f) << offsetMs << " ms";
        EXPECT_LT (meter.maxMomentary(), -22.98f) << offsetMs << " ms";
    }
}

// Measuring stereo, the needles and the true-peak detectors ride through the
// K-weighting's loop: every reading, block energy, needle state and peak must
// be what separate passes give, whatever the host's blocks and wherever a
// non-finite sample falls, measuring one channel or two.
TEST (LoudnessMeter, RidersAlongsideGiveTheSeparatePassesBitForBit)
{
    // Six seconds of noise and a tone, so the needles move and the gating blocks fill.
    std::mt19937 noise (11);
    std::normal_distribution<float> sample (0.0f, 0.2f);
    auto left = signals::sine (440.0, -12.0, 6.0, rate);
    auto right = left;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] += sample (noise);
        right[i] = 0.5f * right[i] + sample (noise);
    }
    left[30000] = std::numeric_limits<float>::quiet_NaN();
    right[100000] = std::numeric_limits<float>::infinity();
    constexpr float dt = static_cast<float> (1.0 / rate);

    std::mt19937 random (5);
    for (const int mode : { 1, 31, 512, 4800, 4801, 0 })
    {
        for (const int prepared : { 2, 1 })
        {
            auto together = preparedMeter (rate, prepared);
            auto apart = preparedMeter (rate, prepared);
            std::array<Needle, 2> needles {}, plainNeedles {};
            std::array<std::array<float, truepeak::taps>, 2> histories {}, plainHistories {};
            for (std::size_t pos = 0; pos < left.size();)
            {
                const int size = mode > 0 ? mode : std::uniform_int_distribution<int> (1, 3000) (random);
                const auto n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (size), left.size() - pos));
                const float* channels[2] = { left.data() + pos, right.data() + pos };

                // The host block cut where 100 ms blocks end, as the processor
                // cuts it, its riders settled once the whole block is in.
                LoudnessMeter::StereoRiders riders { needles, dt, histories };
                for (int done = 0; done < n;)
                {
                    const int span = std::min (n - done, together.samplesUntilBlockEnd());
                    const float* spanChannels[2] = { channels[0] + done, channels[1] + done };
                    together.process (spanChannels, 2, span, riders);
                    done += span;
                }
                riders.settleNeedles();
                apart.process (channels, 2, n);
                Needle::runPair (plainNeedles[0], plainNeedles[1], channels[0], channels[1], n, dt);
                pos += static_cast<std::size_t> (n);

                const auto where = "block size " + std::to_string (mode) + ", " + std::to_string (prepared)
                                   + " channels measured, at " + std::to_string (pos);
                ASSERT_EQ (readingOf (together), readingOf (apart)) << where;
                for (std::size_t c = 0; c < 2; ++c)
                {
                    const auto plainPeaks = truepeak::measure (channels[c], n, plainHistories[c].data());
                    ASSERT_EQ (riders.peaks[c].samples, plainPeaks.samples) << where;
                    ASSERT_EQ (riders.peaks[c].interpolated, plainPeaks.interpolated) << where;
                    ASSERT_EQ (histories[c], plainHistories[c]) << where;
                    ASSERT_EQ (needles[c].position, plainNeedles[c].position) << where;
                    ASSERT_EQ (needles[c].velocity, plainNeedles[c].velocity) << where;
                }
            }
            for (int slot = 0; slot < LoudnessMeter::ringSlots; ++slot)
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (together.getBlockEnergy (c, slot), apart.getBlockEnergy (c, slot));
            EXPECT_GT (needles[0].position, 0.1f);
        }
    }
}

// The EBU Tech 3341 signals read the same with the riders alongside as without.
TEST (LoudnessMeter, RidersLeaveTheEbuCasesReadingsUnchanged)
{
    const std::vector<std::vector<signals::Segment>> cases = {
        { { -23.0, 20.0 } },
        { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } },
        { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } },
        { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } },
    };
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto& segments : cases)
        {
            const auto tone = signals::toneSequence (1000.0, segments, sampleRate);
            auto together = preparedMeter (sampleRate);
            auto apart = preparedMeter (sampleRate);
            std::array<Needle, 2> needles {};
            std::array<std::array<float, truepeak::taps>, 2> histories {};
            for (std::size_t pos = 0; pos < tone.size(); pos += 512)
            {
                const auto n = static_cast<int> (std::min<std::size_t> (512, tone.size() - pos));
                const float* channels[2] = { tone.data() + pos, tone.data() + pos };
                LoudnessMeter::StereoRiders riders { needles, static_cast<float> (1.0 / sampleRate), histories };
                together.process (channels, 2, n, riders);
                riders.settleNeedles();
                apart.process (channels, 2, n);
            }
            EXPECT_EQ (readingOf (together), readingOf (apart)) << sampleRate << ", " << segments.size() << " segments";
            EXPECT_NEAR (together.integrated(), -23.0f, 0.1f);
        }
    }
}
