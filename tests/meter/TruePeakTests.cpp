#include "PlainTruePeak.h"
#include "RunnablePaths.h"
#include "Signals.h"
#include "meter/Levels.h"
#include "meter/TruePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace
{
using History = std::array<float, 12>;

std::vector<float> randomAudio (std::size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> out (n);
    for (auto& s : out)
        s = sample (random);
    return out;
}

// Feeds a signal in blocks and returns the largest per-block result.
float truePeakOver (const std::vector<float>& signal, int blockSize, History& history, truepeak::Path path)
{
    float peak = 0.0f;
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (blockSize))
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSize), signal.size() - start);
        peak = std::max (peak, runTruePeak (signal.data() + start, static_cast<int> (n), history.data(), path));
    }
    return peak;
}
} // namespace

TEST (TruePeak, SilenceAndLoneSamples)
{
    History h {};
    const std::vector<float> zeros (64, 0.0f);
    EXPECT_EQ (runTruePeak (zeros.data(), 64, h.data()), 0.0f);

    const float half = 0.5f;
    EXPECT_EQ (runTruePeak (&half, 1, h.data()), 0.5f);
    EXPECT_EQ (h[0], 0.5f);
    EXPECT_EQ (h[1], 0.0f);
}

TEST (TruePeak, MatchesThePlainFormBitForBitAcrossBlockSplits)
{
    const auto audio = randomAudio (20000, 1);
    History plainHistory {};
    const float plain = plainTruePeak (audio.data(), static_cast<int> (audio.size()), plainHistory);

    for (const auto path : runnablePaths())
    {
        std::mt19937 random (3);
        // Around the chunk of 256 and the runs of 8 and 16 samples the wide paths take.
        for (const int mode : { 1, 7, 8, 9, 12, 13, 15, 16, 17, 31, 255, 256, 257, 4096, 0 })
        {
            History h {};
            float peak = 0.0f;
            for (std::size_t start = 0; start < audio.size();)
            {
                const int size = mode > 0 ? mode : std::uniform_int_distribution<int> (1, 700) (random);
                const auto n = std::min<std::size_t> (static_cast<std::size_t> (size), audio.size() - start);

                History stepHistory = h;
                const float expected = plainTruePeak (audio.data() + start, static_cast<int> (n), stepHistory);
                const float got = runTruePeak (audio.data() + start, static_cast<int> (n), h.data(), path);
                ASSERT_EQ (got, expected) << "path " << static_cast<int> (path) << ", block size " << mode << " at " << start;
                ASSERT_EQ (h, stepHistory) << "path " << static_cast<int> (path) << ", block size " << mode << " at " << start;

                peak = std::max (peak, got);
                start += n;
            }
            EXPECT_EQ (peak, plain) << static_cast<int> (path) << ", " << mode;
            EXPECT_EQ (h, plainHistory) << static_cast<int> (path) << ", " << mode;
        }
    }
}

// Each path's largest value must be the plain form's wherever in a run of 16 it falls.
TEST (TruePeak, EveryPathFindsALonePeakAtEveryLane)
{
    for (const auto path : runnablePaths())
    {
        for (int at = 0; at < 40; ++at)
        {
            std::vector<float> audio (64, 0.01f);
            audio[static_cast<std::size_t> (at)] = -0.9f;
            History plainHistory {}, h {};
            EXPECT_EQ (runTruePeak (audio.data(), 64, h.data(), path), plainTruePeak (audio.data(), 64, plainHistory))
                << static_cast<int> (path) << ", " << at;
        }
    }
}

TEST (TruePeak, QuarterRateSineAt45DegreesFindsTheHiddenPeak)
{
    History h {};
    const auto sine = signals::sine (12000.0, 0.0, 0.01, 48000.0, 45.0);
    ASSERT_NEAR (*std::max_element (sine.begin(), sine.end()), 0.7071f, 1e-3f);
    runTruePeak (sine.data(), 24, h.data());
    EXPECT_NEAR (runTruePeak (sine.data() + 24, 200, h.data()), 1.01f, 0.01f);
}

TEST (TruePeak, NonFiniteSamplesCountAsZero)
{
    for (const auto path : runnablePaths())
    {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            History h {};
            std::array<float, 40> block {};
            block[1] = bad;
            block[35] = bad;
            const float peak = runTruePeak (block.data(), static_cast<int> (block.size()), h.data(), path);
            EXPECT_EQ (peak, 0.0f);
            EXPECT_EQ (h[4], 0.0f);
        }
    }
}

TEST (TruePeak, OverflowReportsZero)
{
    for (const auto path : runnablePaths())
    {
        History h {};
        std::vector<float> huge (40);
        for (std::size_t i = 0; i < huge.size(); ++i)
            huge[i] = i % 2 == 0 ? 3.0e38f : -3.0e38f;
        EXPECT_EQ (runTruePeak (huge.data(), static_cast<int> (huge.size()), h.data(), path), 0.0f) << static_cast<int> (path);
    }
}

// The true-peak test signals of EBU Tech 3341, at both common rates.
TEST (TruePeak, MeetsEbuTech3341)
{
    struct Case
    {
        double fraction; // of the sample rate
        double phaseDegrees;
        double amplitude;
        float expectedDbtp;
    };
    const Case cases[] = {
        { 1.0 / 4.0, 0.0, 0.5, -6.0f },
        { 1.0 / 4.0, 45.0, 0.5, -6.0f },
        { 1.0 / 6.0, 60.0, 0.5, -6.0f },
        { 1.0 / 8.0, 67.5, 0.5, -6.0f },
        { 1.0 / 4.0, 45.0, 1.41, 3.0f },
    };
    for (const auto path : runnablePaths())
    {
        for (const double fs : { 44100.0, 48000.0 })
        {
            for (const auto& c : cases)
            {
                auto signal = signals::sine (fs * c.fraction, 0.0, 1.0, fs, c.phaseDegrees);
                for (auto& s : signal)
                    s = static_cast<float> (static_cast<double> (s) * c.amplitude);

                // The abrupt start rings in any interpolator; the standard's figures are for the steady tone.
                const auto settled = static_cast<std::size_t> (0.1 * fs);
                History h {};
                runTruePeak (signal.data(), static_cast<int> (settled), h.data(), path);
                const float dbtp = linearToDbfs (truePeakOver ({ signal.begin() + static_cast<std::ptrdiff_t> (settled), signal.end() }, 512, h, path));
                EXPECT_LE (dbtp, c.expectedDbtp + 0.2f) << fs << " Hz, " << c.fraction << ", " << c.phaseDegrees;
                EXPECT_GE (dbtp, c.expectedDbtp - 0.4f) << fs << " Hz, " << c.fraction << ", " << c.phaseDegrees;
            }
        }
    }
}
