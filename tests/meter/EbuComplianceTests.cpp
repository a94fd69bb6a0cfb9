#include "LoudnessFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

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

// The momentary and short-term cases of EBU Tech 3341 (1, 2, 10, 12, 13, 14),
// at both rates and at a common and an odd host block size. Cases 10 and 13
// are twenty signals each, a burst starting 150 ms or 20 ms later in each,
// so that a window judged only on a coarse grid would miss part of it.
namespace
{
using signals::silent;
constexpr double tolerance = 0.1;

struct Run
{
    double rate;
    int blockSize;
};

constexpr Run runs[] = { { 48000.0, 512 }, { 48000.0, 61 }, { 44100.0, 512 }, { 44100.0, 61 } };

// Streams a stereo signal in host blocks; after each block, as a live meter
// would be read, afterBlock sees the meter and the samples fed so far.
template <typename AfterBlock>
LoudnessMeter stream (const std::vector<float>& signal, const Run& run, AfterBlock&& afterBlock)
{
    auto meter = preparedMeter (run.rate);
    for (std::size_t start = 0; start < signal.size(); start += static_cast<std::size_t> (run.blockSize))
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (run.blockSize), signal.size() - start);
        const float* channels[2] = { signal.data() + start, signal.data() + start };
        meter.process (channels, 2, static_cast<int> (n));
        afterBlock (std::as_const (meter), start + n);
    }
    return meter;
}

LoudnessMeter stream (const std::vector<float>& signal, const Run& run)
{
    return stream (signal, run, [] (const LoudnessMeter&, std::size_t) {});
}

std::vector<float> tone (const std::vector<signals::Segment>& segments, double rate)
{
    return signals::toneSequence (1000.0, segments, rate);
}

std::string nameOf (const Run& run) { return std::to_string (static_cast<int> (run.rate)) + " Hz, blocks of " + std::to_string (run.blockSize); }
} // namespace

TEST (EbuTech3341, SteadyTonesReadTheSameOnEveryTimeScale)
{
    for (const auto& run : runs)
    {
        for (const double level : { -23.0, -33.0 })
        {
            const auto meter = stream (tone ({ { level, 20.0 } }, run.rate), run);
            EXPECT_NEAR (meter.momentary(), level, tolerance) << nameOf (run);
            EXPECT_NEAR (meter.shortTerm(), level, tolerance) << nameOf (run);
            EXPECT_NEAR (meter.integrated(), level, tolerance) << nameOf (run);
            EXPECT_NEAR (meter.maxMomentary(), level, tolerance) << nameOf (run);
            EXPECT_NEAR (meter.maxShortTerm(), level, tolerance) << nameOf (run);
        }
    }
}

TEST (EbuTech3341, Case10MaximumShortTermAtEveryOffset)
{
    for (const auto& run : runs)
        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR (stream (tone ({ { silent, i * 0.15 }, { -23.0, 3.0 }, { silent, 1.0 } }, run.rate), run).maxShortTerm(),
                         -23.0,
                         tolerance)
                << "offset " << i << ", " << nameOf (run);
}

TEST (EbuTech3341, Case12MomentaryHoldsStillAfterOneSecond)
{
    std::vector<signals::Segment> segments;
    for (int repeat = 0; repeat < 25; ++repeat)
        segments.insert (segments.end(), { { -20.0, 0.18 }, { -30.0, 0.22 } });

    for (const auto& run : runs)
    {
        float lowest = 0.0f, highest = -300.0f;
        stream (tone (segments, run.rate), run, [&] (const LoudnessMeter& meter, std::size_t fed)
                {
                    if (static_cast<double> (fed) >= run.rate)
                    {
                        lowest = std::min (lowest, meter.momentary());
                        highest = std::max (highest, meter.momentary());
                    }
                });
        EXPECT_NEAR (lowest, -23.0f, tolerance) << nameOf (run);
        EXPECT_NEAR (highest, -23.0f, tolerance) << nameOf (run);
    }
}

TEST (EbuTech3341, Case13MaximumMomentaryAtEveryOffset)
{
    for (const auto& run : runs)
        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR (stream (tone ({ { silent, i * 0.02 }, { -23.0, 0.4 }, { silent, 1.0 } }, run.rate), run).maxMomentary(),
                         -23.0,
                         tolerance)
                << "offset " << i << ", " << nameOf (run);
}

TEST (EbuTech3341, Case14LiveMaximumMomentaryClimbsOneStepPerSegment)
{
    std::vector<signals::Segment> segments;
    for (int i = 0; i < 20; ++i)
        segments.insert (segments.end(), { { silent, i * 0.02 }, { -38.0 + i, 0.4 }, { silent, 0.4 - i * 0.02 } });

    for (const auto& run : runs)
    {
        const auto segmentLength = static_cast<std::size_t> (std::lround (0.8 * run.rate));

        // What a live meter shows: its maximum as each segment ends, and the
        // loudest momentary reading it displayed during the segment. Where a
        // host block holds two 10 ms steps, only the second is ever shown,
        // so the displayed peak is judged with the small blocks.
        std::vector<float> maximumAtEnd, loudestShown (20, -300.0f);
        stream (tone (segments, run.rate), run, [&] (const LoudnessMeter& meter, std::size_t fed)
                {
                    auto& shown = loudestShown[std::min<std::size_t> ((fed - 1) / segmentLength, 19)];
                    shown = std::max (shown, meter.momentary());
                    if (fed >= segmentLength * (maximumAtEnd.size() + 1))
                        maximumAtEnd.push_back (meter.maxMomentary());
                });

        ASSERT_EQ (maximumAtEnd.size(), 20u) << nameOf (run);
        for (std::size_t i = 0; i < 20; ++i)
        {
            const auto expected = -38.0 + static_cast<double> (i);
            EXPECT_NEAR (maximumAtEnd[i], expected, tolerance) << "segment " << i << ", " << nameOf (run);
            if (run.blockSize == 61)
            {
                EXPECT_NEAR (loudestShown[i], expected, tolerance) << "segment " << i << ", " << nameOf (run);
            }
        }
    }
}
