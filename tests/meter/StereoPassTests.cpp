#include "PlainTruePeak.h"
#include "RunnablePaths.h"
#include "meter/KWeightedEnergy.h"
#include "meter/KWeighting.h"
#include "meter/Needle.h"
#include "meter/StereoPass.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr float dt = static_cast<float> (1.0 / rate);

// One channel measured the plain way, each measurement in its own pass.
struct Apart
{
    Biquad shelf = designKWeightingShelf (rate), highPass = designKWeightingHighPass (rate);
    double sum = 0.0;
    Needle needle;
    std::array<float, truepeak::taps> history {};

    truepeak::Peaks run (const float* samples, int n)
    {
        addKWeightedEnergy (shelf, highPass, samples, n, sum);
        needle.run (samples, n, dt);
        return plainTruePeaks (samples, n, history);
    }
};

struct Together
{
    std::array<Biquad, 2> shelf { designKWeightingShelf (rate), designKWeightingShelf (rate) };
    std::array<Biquad, 2> highPass { designKWeightingHighPass (rate), designKWeightingHighPass (rate) };
    std::array<double, 2> sums {};
    std::array<Needle, 2> needles {};
    std::array<std::array<float, truepeak::taps>, 2> histories {};

    // One host block, in stretches as the meter cuts it where its steps end:
    // the needles carried unsettled across them and settled where the host
    // block ends, as the processor drives the pass.
    std::array<truepeak::Peaks, 2> run (const float* left, const float* right, int n, truepeak::Path path, const std::vector<int>& stretches = {})
    {
        needle::Pair p { needles[0].position, needles[1].position }, v { needles[0].velocity, needles[1].velocity };
        std::array<truepeak::Peaks, 2> peaks {};
        int done = 0;
        for (const int stretch : stretches)
        {
            stereo::run (left + done, right + done, stretch, { shelf, highPass, sums }, { p, v, dt }, { histories, peaks }, path);
            done += stretch;
        }
        stereo::run (left + done, right + done, n - done, { shelf, highPass, sums }, { p, v, dt }, { histories, peaks }, path);
        needles[0].settle (p[0], v[0]);
        needles[1].settle (p[1], v[1]);
        return peaks;
    }
};

struct Pair
{
    const char* name;
    std::vector<float> left, right;
};

std::vector<Pair> testPairs()
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr std::size_t n = 12000;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    Pair noise { "noise with non-finite samples", std::vector<float> (n), std::vector<float> (n) };
    for (std::size_t i = 0; i < n; ++i)
    {
        noise.left[i] = sample (random);
        noise.right[i] = 0.3f * sample (random);
    }
    noise.left[1000] = std::numeric_limits<float>::quiet_NaN();
    noise.right[2345] = inf;
    noise.left[5003] = -inf;
    noise.right[5003] = std::numeric_limits<float>::quiet_NaN();

    // Loud enough that the interpolator overflows in one channel only.
    Pair overflow { "overflow in the left channel", std::vector<float> (n), noise.right };
    for (std::size_t i = 0; i < n; ++i)
        overflow.left[i] = i >= 3000 && i < 3040 ? (i % 2 == 0 ? 3.0e38f : -3.0e38f) : noise.left[i];

    return { noise, overflow };
}

// Cuts of a host block of n samples into stretches, all but the last, which
// takes the rest: none, or up to three at random places.
std::vector<int> randomCuts (int n, std::mt19937& random)
{
    std::vector<int> stretches;
    const int cuts = std::uniform_int_distribution<int> (0, 3) (random);
    for (int left = n, i = 0; i < cuts && left > 1; ++i)
    {
        stretches.push_back (std::uniform_int_distribution<int> (1, left - 1) (random));
        left -= stretches.back();
    }
    return stretches;
}
} // namespace

// Every path, in any split of the audio, gives each channel exactly what the
// plain single-channel passes give over each whole host block, however the
// pass is cut within it: K-weighted energy and filter state, needle, both
// peaks and the true-peak history.
TEST (StereoPass, EveryPathGivesTheSeparatePassesBitForBit)
{
    for (const auto& [name, left, right] : testPairs())
    {
        for (const auto path : runnablePaths())
        {
            std::mt19937 random (3);
            // Around the chunk of 256 and the runs of 4 and 8 frames the paths take.
            for (const int mode : { 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4096, 0 })
            {
                Apart apartLeft, apartRight;
                Together together;
                for (std::size_t start = 0; start < left.size();)
                {
                    const int size = mode > 0 ? mode : std::uniform_int_distribution<int> (1, 700) (random);
                    const auto n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (size), left.size() - start));
                    const auto peaks = together.run (left.data() + start, right.data() + start, n, path, randomCuts (n, random));
                    const std::array<truepeak::Peaks, 2> expected { apartLeft.run (left.data() + start, n), apartRight.run (right.data() + start, n) };
                    start += static_cast<std::size_t> (n);

                    const auto where = std::string (name) + ", path " + std::to_string (static_cast<int> (path)) + ", stretches of "
                                       + std::to_string (mode) + ", at " + std::to_string (start);
                    for (std::size_t c = 0; c < 2; ++c)
                    {
                        const Apart& apart = c == 0 ? apartLeft : apartRight;
                        ASSERT_EQ (peaks[c].samples, expected[c].samples) << where << ", channel " << c;
                        ASSERT_EQ (peaks[c].interpolated, expected[c].interpolated) << where << ", channel " << c;
                        ASSERT_EQ (together.histories[c], apart.history) << where << ", channel " << c;
                        ASSERT_EQ (together.sums[c], apart.sum) << where << ", channel " << c;
                        ASSERT_EQ (together.needles[c].position, apart.needle.position) << where << ", channel " << c;
                        ASSERT_EQ (together.needles[c].velocity, apart.needle.velocity) << where << ", channel " << c;
                        ASSERT_EQ (together.shelf[c].z1, apart.shelf.z1) << where << ", channel " << c;
                        ASSERT_EQ (together.shelf[c].z2, apart.shelf.z2) << where << ", channel " << c;
                        ASSERT_EQ (together.highPass[c].z1, apart.highPass.z1) << where << ", channel " << c;
                        ASSERT_EQ (together.highPass[c].z2, apart.highPass.z2) << where << ", channel " << c;
                    }
                }
                EXPECT_GT (together.needles[1].position, 0.01f) << name;
            }
        }
    }
}

// The sample peak is the largest magnitude of the samples, a NaN or an infinity
// counting as silence wherever it falls, on every path, alone and in the pass.
TEST (StereoPass, SamplePeakIsTheLargestFiniteMagnitude)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> block;
        float peak;
    };
    const auto withLoud = [] (std::size_t at, float loud)
    {
        std::vector<float> block (40, 0.25f);
        block[at] = loud;
        return block;
    };
    const Case cases[] = {
        { "a lone sample", { -0.75f }, 0.75f },
        { "NaN first", { nan, 0.25f, -1.0f, 0.5f }, 1.0f },
        { "NaN last", { 0.25f, -1.0f, 0.5f, nan }, 1.0f },
        { "infinity", { 0.25f, inf, -0.5f }, 0.5f },
        { "minus infinity first", { -inf, 0.75f }, 0.75f },
        { "nothing finite", { nan, inf, -inf }, 0.0f },
        { "the loudest in a whole run", withLoud (3, -0.5f), 0.5f },
        { "the loudest past the runs", withLoud (38, 0.5f), 0.5f },
        { "NaN in a whole run", withLoud (9, nan), 0.25f },
    };
    for (const auto path : runnablePaths())
    {
        for (const auto& c : cases)
        {
            const auto n = static_cast<int> (c.block.size());
            std::array<float, truepeak::taps> history {};
            EXPECT_EQ (truepeak::measure (c.block.data(), n, history.data(), path).samples, c.peak) << c.name << ", path " << static_cast<int> (path);

            const std::vector<float> quiet (c.block.size(), 0.125f);
            Together together;
            const auto peaks = together.run (c.block.data(), quiet.data(), n, path);
            EXPECT_EQ (peaks[0].samples, c.peak) << c.name << ", path " << static_cast<int> (path);
            EXPECT_EQ (peaks[1].samples, 0.125f) << c.name << ", path " << static_cast<int> (path);
        }
    }
}
