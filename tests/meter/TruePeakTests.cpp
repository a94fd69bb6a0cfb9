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
#include <numbers>
#include <numeric>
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

// The interpolator as ITU-R BS.1770-4 prints it in Annex 2: four phases of 12
// taps, the first tap of each on the newest sample. Typed from the standard's
// table, so that a tap mistyped in the detector has something to disagree with.
constexpr double annex2[4][12] = {
    { 0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875, 0.1373291015625, 0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250, 0.0148925781250, -0.0083007812500 },
    { -0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500, 0.4650878906250, 0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625, 0.0330810546875, -0.0189208984375 },
    { -0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625000000, -0.2003173828125, 0.7797851562500, 0.4650878906250, -0.1665039062500, 0.0891113281250, -0.0517578125000, 0.0292968750000, -0.0291748046875 },
    { -0.0083007812500, 0.0148925781250, -0.0266113281250, 0.0476074218750, -0.1022949218750, 0.9721679687500, 0.1373291015625, -0.0594482421875, 0.0332031250000, -0.0196533203125, 0.0109863281250, 0.0017089843750 },
};

// Music-like rather than random: a few partials under a slow swell, with
// decaying noise beats near full scale, so every phase meets real overshoots.
std::vector<float> programmeLike (std::size_t n, double rate)
{
    std::mt19937 random (11);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<float> out (n);
    double beat = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        if (i % static_cast<std::size_t> (rate / 4.0) == 0)
            beat = 0.5;
        beat *= 0.9995;
        const double swell = 0.5 + 0.2 * std::sin (2.0 * std::numbers::pi * 0.3 * t);
        double tone = 0.0;
        for (const double f : { 110.0, 277.0, 1530.0, 9100.0, 15700.0 })
            tone += std::sin (2.0 * std::numbers::pi * f * t + f);
        out[i] = static_cast<float> (swell * tone / 5.0 + beat * 0.25 * noise (random));
    }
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

// Each sample's five candidates worked out straight from the standard's table
// in double precision: the detector must find the same largest one, whatever
// way it runs the filter. One call per sample, so no block's maximum hides a
// wrong tap behind another candidate.
TEST (TruePeak, InterpolatesWithTheFilterOfBs1770Annex2)
{
    for (const auto& phase : annex2)
        EXPECT_NEAR (std::accumulate (std::begin (phase), std::end (phase), 0.0), 1.0, 0.03) << "each phase passes a steady level about unchanged";

    const auto audio = programmeLike (24000, 48000.0);
    for (const auto path : runnablePaths())
    {
        History h {};
        std::array<double, 12> reference {};
        for (std::size_t i = 0; i < audio.size(); ++i)
        {
            std::copy_backward (reference.begin(), reference.end() - 1, reference.end());
            reference[0] = audio[i];
            double expected = std::fabs (reference[0]);
            for (const auto& phase : annex2)
                expected = std::max (expected, std::fabs (std::inner_product (std::begin (phase), std::end (phase), reference.begin(), 0.0)));

            ASSERT_NEAR (runTruePeak (&audio[i], 1, h.data(), path), expected, 1e-6) << "path " << static_cast<int> (path) << ", sample " << i;
        }
    }
}

// The pass tests run the paths runnablePaths() lists; every path this machine
// can run must be among them, or a fault in that path would go unseen here.
TEST (TruePeak, TestsRunEveryPathThisMachineSupports)
{
    const auto supported = pathsTheKernelReports();
    if (! supported)
        GTEST_SKIP() << "the kernel does not list this processor's features";

    const auto tested = runnablePaths();
    for (const auto path : *supported)
        EXPECT_NE (std::find (tested.begin(), tested.end(), path), tested.end())
            << "this machine supports the " << pathName (path) << " path, which the tests did not run";
}
