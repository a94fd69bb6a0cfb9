#include "LoudnessFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

// The minimum requirements of EBU Tech 3341 (integrated and short-term
// loudness) and Tech 3342 (loudness range), with the test signals generated
// here: stereo 1 kHz sines, levels in dBFS peak.
namespace
{
using Segments = std::initializer_list<signals::Segment>;

LoudnessMeter measured (Segments segments, double rate)
{
    auto meter = preparedMeter (rate);
    feedStereo (meter, signals::toneSequence (1000.0, segments, rate));
    return meter;
}
} // namespace

TEST (EbuTech3341, IntegratedLoudness)
{
    struct Case
    {
        const char* name;
        Segments segments;
    };
    const Case cases[] = {
        { "case 1: -23 dBFS for 20 s", { { -23.0, 20.0 } } },
        { "case 3: relative gate drops the quiet ends", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } } },
        { "case 4: absolute gate drops the silence-like ends",
          { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } } },
        { "case 5: everything counts", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } } },
    };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
            EXPECT_NEAR (measured (c.segments, rate).integrated(), -23.0f, 0.1f) << c.name << " at " << rate;

    EXPECT_NEAR (measured ({ { -33.0, 20.0 } }, 48000.0).integrated(), -33.0f, 0.1f) << "case 2";
}

TEST (EbuTech3341, ShortTermLoudnessOfASteadyTone)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto meter = preparedMeter (rate);
        const auto tone = signals::sine (1000.0, -23.0, 10.0, rate);
        for (std::size_t start = 0; start + 4410 <= tone.size(); start += 4410)
        {
            const float* channels[2] = { tone.data() + start, tone.data() + start };
            meter.process (channels, 2, 4410);
            if (start > static_cast<std::size_t> (3.0 * rate))
            {
                ASSERT_NEAR (meter.shortTerm(), -23.0f, 0.1f) << rate;
            }
        }
    }
}

TEST (EbuTech3342, LoudnessRange)
{
    struct Case
    {
        Segments segments;
        float expected;
    };
    const Case cases[] = {
        { { { -20.0, 20.0 }, { -30.0, 20.0 } }, 10.0f },
        { { { -20.0, 20.0 }, { -15.0, 20.0 } }, 5.0f },
        { { { -40.0, 20.0 }, { -20.0, 20.0 } }, 20.0f },
        { { { -50.0, 20.0 }, { -35.0, 20.0 }, { -20.0, 20.0 }, { -35.0, 20.0 }, { -50.0, 20.0 } }, 15.0f },
    };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
            EXPECT_NEAR (measured (c.segments, rate).range(), c.expected, 1.0f) << c.expected << " LU at " << rate;
}
