#include "LoudnessFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 4800;

// Levels sit in the middle of a 0.1 LU bin: a stereo 997 Hz sine at P dBFS measures P LUFS.
std::vector<float> tone (double dbfs, double seconds) { return signals::sine (997.0, dbfs, seconds, rate); }
} // namespace

TEST (LoudnessRange, NeedsTwoShortTermValues)
{
    auto meter = preparedMeter (rate);
    const auto steady = tone (-20.05, 3.0);
    feedStereo (meter, steady, block);
    EXPECT_EQ (meter.range(), -1.0f) << "3.0 s: the first full window has just been taken in";

    feedStereo (meter, tone (-20.05, 0.1), block);
    EXPECT_NEAR (meter.range(), 0.0f, 1e-6f) << "3.1 s: two values in one bin";
}

TEST (LoudnessRange, LevelSequences)
{
    struct Case
    {
        std::initializer_list<signals::Segment> segments;
        float expected;
    };
    const Case cases[] = {
        { { { -20.05, 20.0 }, { -30.05, 20.0 } }, 10.0f },
        { { { -20.05, 10.0 }, { -35.05, 10.0 } }, 15.0f },
        { { { -20.05, 10.0 }, { -25.05, 10.0 } }, 5.0f },
    };
    for (const auto& c : cases)
    {
        auto meter = preparedMeter (rate);
        feedStereo (meter, signals::toneSequence (997.0, c.segments, rate));
        EXPECT_NEAR (meter.range(), c.expected, 1e-4f);
    }
}

TEST (LoudnessRange, NothingAboveTheAbsoluteGateGivesNoRange)
{
    for (const double level : { -300.0, -75.0 })
    {
        auto meter = preparedMeter (rate);
        feedStereo (meter, level < -200.0 ? std::vector<float> (48000 * 6, 0.0f) : tone (level, 6.0));
        EXPECT_EQ (meter.range(), -1.0f) << level;
    }
}

TEST (LoudnessRange, ReturnsTwoBlocksAfterARequestedReset)
{
    auto meter = preparedMeter (rate);
    feedStereo (meter, tone (-20.05, 5.0), block);
    ASSERT_NEAR (meter.range(), 0.0f, 1e-6f);

    meter.requestedReset();
    EXPECT_EQ (meter.range(), -1.0f);
    feedStereo (meter, tone (-20.05, 0.1), block);
    EXPECT_EQ (meter.range(), -1.0f);
    feedStereo (meter, tone (-20.05, 0.1), block);
    EXPECT_NEAR (meter.range(), 0.0f, 1e-6f);
}

// The histogram's sums skip the bins never written; they must equal sums over
// every bin bit for bit, through clearing and refilling with scattered values.
TEST (LoudnessHistogram, SumsOverWrittenBinsEqualSumsOverEveryBin)
{
    using Histogram = LoudnessHistogram<750>;
    const auto everyBin = [] (const Histogram& h, double threshold)
    {
        Histogram::Totals t;
        for (int k = 0; k < Histogram::numBins; ++k)
        {
            if (loudness::binCentre (k) >= threshold)
            {
                t.energy += h.energy[(size_t) k];
                t.count += h.count[(size_t) k];
            }
        }
        return t;
    };

    std::mt19937 random (9);
    std::uniform_real_distribution<double> level (-80.0, 10.0);
    Histogram h;
    for (const int values : { 0, 1, 3, 500 })
    {
        h.clear();
        for (int i = 0; i < values; ++i)
        {
            const double value = level (random);
            h.add (value, std::pow (10.0, (value + 0.691) / 10.0));
        }
        h.addToBin (7, 0, 0.0);
        for (const double threshold : { -100.0, -40.0, -20.05, 5.0 })
        {
            const auto fast = h.totalFrom (threshold);
            const auto plain = everyBin (h, threshold);
            EXPECT_EQ (fast.energy, plain.energy) << values << " values, from " << threshold;
            EXPECT_EQ (fast.count, plain.count) << values << " values, from " << threshold;
        }
        EXPECT_EQ (h.total().energy, everyBin (h, -1.0e9).energy) << values;
        EXPECT_EQ (h.total().count, everyBin (h, -1.0e9).count) << values;
    }
}
