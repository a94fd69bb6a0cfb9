#include "Signals.h"
#include "meter/Needle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr float dt = static_cast<float> (1.0 / rate);

struct Trace
{
    std::vector<float> position;

    double firstTimeAbove (float level) const
    {
        const auto it = std::find_if (position.begin(), position.end(), [level] (float p)
                                      {
                                          return p > level;
                                      });
        return it == position.end() ? -1.0 : static_cast<double> (it - position.begin()) / rate;
    }
};

// Runs the needle one sample per call so that every position can be seen.
Trace trace (Needle& needle, float input, double seconds)
{
    Trace t;
    const auto n = static_cast<int> (seconds * rate);
    for (int i = 0; i < n; ++i)
    {
        needle.run (&input, 1, dt);
        t.position.push_back (needle.position);
    }
    return t;
}
} // namespace

TEST (Needle, SilenceFromRestStaysAtRest)
{
    Needle needle;
    std::vector<float> zeros (4800, 0.0f);
    needle.run (zeros.data(), static_cast<int> (zeros.size()), dt);
    EXPECT_EQ (needle.position, 0.0f);
    EXPECT_EQ (needle.velocity, 0.0f);
    EXPECT_EQ (needle.reading(), 0.0f);
}

TEST (Needle, StepResponseHasVuBallistics)
{
    Needle needle;
    const auto rise = trace (needle, 1.0f / 1.1107f, 2.0);

    EXPECT_NEAR (rise.firstTimeAbove (0.9f), 0.22, 0.02);
    EXPECT_NEAR (rise.firstTimeAbove (0.99f), 0.29, 0.02);

    const auto peak = std::max_element (rise.position.begin(), rise.position.end());
    EXPECT_NEAR (*peak, 1.011, 0.002);
    EXPECT_NEAR (static_cast<double> (peak - rise.position.begin()) / rate, 0.39, 0.03);
    EXPECT_NEAR (rise.position.back(), 1.0, 2e-4);

    // Release: the needle undershoots below zero, but the reading never does.
    const auto fall = trace (needle, 0.0f, 2.0);
    const auto low = std::min_element (fall.position.begin(), fall.position.end());
    EXPECT_NEAR (*low, -0.011, 0.002);
    EXPECT_NEAR (static_cast<double> (low - fall.position.begin()) / rate, 0.39, 0.03);
    EXPECT_NEAR (fall.position.back(), 0.0, 1e-4);
}

TEST (Needle, ReleaseUndershootReadsZero)
{
    Needle needle;
    trace (needle, 1.0f, 1.0);
    const auto fall = trace (needle, 0.0f, 0.39);
    ASSERT_LT (fall.position.back(), 0.0f);
    EXPECT_EQ (needle.reading(), 0.0f);
}

TEST (Needle, SteadySignalsSettleAtTheirVuLevel)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        float expected;
        float tolerance;
        bool checkRipple;
    };

    std::vector<float> square (48000 * 3);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 24) % 2 == 0 ? 1.0f : -1.0f;

    const Case cases[] = {
        { "1 kHz sine, amplitude 1.0", signals::sine (1000.0, 0.0, 3.0, rate), 0.706f, 0.002f, true },
        { "1 kHz sine, amplitude 0.5", signals::sine (1000.0, -6.0206, 3.0, rate), 0.353f, 0.001f, true },
        { "full-scale square", square, 1.1107f, 0.001f, false },
    };

    for (const auto& c : cases)
    {
        Needle needle;
        const auto settle = c.signal.size() - 4800;
        needle.run (c.signal.data(), static_cast<int> (settle), dt);

        float lo = needle.position, hi = needle.position;
        for (std::size_t i = settle; i < c.signal.size(); ++i)
        {
            needle.run (&c.signal[i], 1, dt);
            lo = std::min (lo, needle.position);
            hi = std::max (hi, needle.position);
        }
        EXPECT_NEAR (needle.reading(), c.expected, c.tolerance) << c.name;
        if (c.checkRipple)
        {
            EXPECT_LT (hi - lo, 1e-4f) << c.name << ": ripple";
        }
    }
}

TEST (Needle, NonFiniteSampleReturnsNeedleToRest)
{
    for (const float bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        Needle needle;
        auto tone = signals::sine (1000.0, 0.0, 0.5, rate);
        needle.run (tone.data(), static_cast<int> (tone.size()), dt);
        ASSERT_GT (needle.reading(), 0.5f);

        tone[100] = bad;
        needle.run (tone.data(), static_cast<int> (tone.size()), dt);
        EXPECT_EQ (needle.position, 0.0f);
        EXPECT_EQ (needle.velocity, 0.0f);

        // And it moves again from rest with the next block.
        tone[100] = 0.0f;
        needle.run (tone.data(), static_cast<int> (tone.size()), dt);
        EXPECT_GT (needle.reading(), 0.5f);
    }
}

TEST (Needle, PairMovesExactlyAsTwoSingleNeedles)
{
    auto left = signals::sine (1000.0, -3.0, 0.3, rate);
    const auto right = signals::sine (250.0, -9.0, 0.3, rate);
    left[5000] = std::numeric_limits<float>::infinity();

    // Blocks of 1000 that do not divide the signal: the last one is shorter.
    Needle singleLeft, singleRight, pairLeft, pairRight;
    for (std::size_t start = 0; start < left.size(); start += 1000)
    {
        const auto n = static_cast<int> (std::min<std::size_t> (1000, left.size() - start));
        singleLeft.run (left.data() + start, n, dt);
        singleRight.run (right.data() + start, n, dt);
        Needle::runPair (pairLeft, pairRight, left.data() + start, right.data() + start, n, dt);
        ASSERT_EQ (pairLeft.position, singleLeft.position) << start;
        ASSERT_EQ (pairLeft.velocity, singleLeft.velocity) << start;
        ASSERT_EQ (pairRight.position, singleRight.position) << start;
        ASSERT_EQ (pairRight.velocity, singleRight.velocity) << start;
    }
}
