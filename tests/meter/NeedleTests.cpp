#include "meter/Needle.h"

#include <gtest/gtest.h>

TEST (Needle, SilenceKeepsRest)
{
    Needle n;
    float zeros[64] {};
    n.run (zeros, 64, 1.0f / 48000.0f);
    EXPECT_EQ (n.position, 0.0f);
}
