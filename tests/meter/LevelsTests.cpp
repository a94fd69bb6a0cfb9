#include "meter/Levels.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST (Levels, PeakToDbfsHasAFloorAtMinus100)
{
    struct Case
    {
        float magnitude;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 0.0f },
        { 0.5f, -6.0206f },
        { 2.0f, 6.0206f },
        { 0.00001f, -100.0f }, // exactly at the floor
        { 0.000001f, -100.0f }, // -120 dBFS: treated as silence
        { 0.0f, -100.0f },
        { -0.5f, -100.0f },
        { std::numeric_limits<float>::infinity(), -100.0f },
        { std::numeric_limits<float>::quiet_NaN(), -100.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (linearToDbfs (c.magnitude), c.expected, 1e-3f) << c.magnitude;
}

TEST (Levels, SamplePeakIsTheLargestMagnitudeOfTheBlock)
{
    std::vector<float> block (64, 0.0f);
    block[17] = -0.5f;
    block[40] = 0.25f;
    EXPECT_EQ (samplePeakOf (block.data(), 64), 0.5f);

    block[3] = 1.0f;
    EXPECT_EQ (linearToDbfs (samplePeakOf (block.data(), 64)), 0.0f);

    const float single = -0.75f;
    EXPECT_EQ (samplePeakOf (&single, 1), 0.75f);
}

TEST (Levels, NonFiniteSamplesCountAsSilenceInTheSamplePeak)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> block;
        float peak;
    };
    const Case cases[] = {
        { "NaN first", { nan, 0.25f, -1.0f, 0.5f }, 1.0f },
        { "NaN later", { 0.25f, nan, -1.0f, 0.5f }, 1.0f },
        { "NaN last", { 0.25f, -1.0f, 0.5f, nan }, 1.0f },
        { "infinity", { 0.25f, inf, -0.5f }, 0.5f },
        { "minus infinity first", { -inf, 0.75f }, 0.75f },
        { "nothing finite", { nan, inf, -inf }, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (samplePeakOf (c.block.data(), static_cast<int> (c.block.size())), c.peak) << c.name;
}
