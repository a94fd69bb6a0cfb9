#include "meter/Levels.h"

#include <gtest/gtest.h>

#include <limits>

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
