#include "EngineFeeder.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
std::vector<float> tone (double dbfs, double seconds) { return signals::sine (997.0, dbfs, seconds, 48000.0); }

// The readings that begin again with every reset, as they read right after one.
void expectStartedAgain (const Readings& r)
{
    EXPECT_EQ (r.integrated, -300.0f);
    EXPECT_EQ (r.range, -1.0f);
    EXPECT_EQ (r.momentary, -300.0f);
    EXPECT_EQ (r.maxMomentary, -300.0f);
    EXPECT_EQ (r.maxShortTerm, -300.0f);
    EXPECT_EQ (r.peakToLoudness, -300.0f);
}
} // namespace

TEST (MeterEngineResets, TransportStartResetsBeforeTheBlockIsMeasured)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const float level = channels == 1 ? -23.06f : -20.05f;
        FedEngine e (channels);
        e.feed (tone (-20.05, 4.0));
        ASSERT_NEAR (e.readings().range, 0.0f, 1e-6f);

        // Louder before the start, so that maxima kept from then would show; the
        // silence keeps the loud samples out of the true-peak interpolator's reach.
        e.feed (tone (-10.0, 1.0));
        e.feedSilence (0.01);

        e.playing = true;
        e.feed (tone (-20.05, 0.05), 2400);
        EXPECT_EQ (e.readings().shortTerm, -300.0f);
        expectStartedAgain (e.readings());

        // Playing on, blocks complete and nothing resets again.
        e.feed (tone (-20.05, 1.0));
        const auto& after = e.readings();
        for (const float reading : { after.shortTerm, after.integrated, after.momentary, after.maxMomentary, after.maxShortTerm })
            EXPECT_NEAR (reading, level, 0.05f);
        // A sine's true peak over its loudness; the joins between the pieces of
        // tone fed here add a little overshoot.
        EXPECT_NEAR (after.peakToLoudness, -20.05f - level, 0.2f);
    }
}

TEST (MeterEngineResets, RunningTransportNeverResets)
{
    FedEngine e;
    e.playing = true;
    e.feed (tone (-20.05, 4.0));
    EXPECT_NEAR (e.readings().integrated, -20.05f, 0.05f);
    EXPECT_NEAR (e.readings().range, 0.0f, 1e-6f);
}

TEST (MeterEngineResets, FirstPlayingBlockAfterPrepareChangesNothing)
{
    FedEngine with, without;
    with.playing = true;
    const auto signal = tone (-15.0, 2.0);
    with.feed (signal);
    without.feed (signal);
    EXPECT_EQ (with.readings(), without.readings());
}

TEST (MeterEngineResets, RequestedResetKeepsShortTerm)
{
    FedEngine e;
    e.feed (tone (-14.0, 0.5), 4800);
    e.feed (tone (-20.05, 5.0), 4800);
    const float shortTerm = e.readings().shortTerm;

    e.feed (tone (-20.05, 0.05), 2400, true);
    expectStartedAgain (e.readings());
    EXPECT_EQ (e.readings().shortTerm, shortTerm);

    // The second block completes the first 100 ms after the reset; the range
    // needs two values, so it returns with the next completed block. The
    // momentary loudness needs 400 ms of audio after the reset.
    e.feed (tone (-20.05, 0.1), 4800);
    const auto& r = e.readings();
    EXPECT_NEAR (r.integrated, -20.05f, 0.05f);
    EXPECT_NEAR (r.maxShortTerm, -20.05f, 0.05f) << "the -14 dBFS start is forgotten";
    EXPECT_NEAR (r.peakToLoudness, 0.0f, 0.2f) << "the -14 dBFS peaks are forgotten";
    EXPECT_EQ (r.range, -1.0f);
    EXPECT_EQ (r.momentary, -300.0f);
    e.feed (tone (-20.05, 0.1), 4800);
    EXPECT_NEAR (r.range, 0.0f, 1e-6f);
    e.feed (tone (-20.05, 0.1), 2400);
    EXPECT_EQ (r.momentary, -300.0f) << "50 ms short of 400 ms";
    e.feed (tone (-20.05, 0.05), 2400);
    EXPECT_NEAR (r.momentary, -20.05f, 0.05f);
    EXPECT_NEAR (r.maxMomentary, -20.05f, 0.05f);
}

TEST (MeterEngineResets, EveryLoudnessResetStartsANewHistoryTake)
{
    FedEngine e;
    const auto& history = e.engine.history();
    const auto signal = tone (-20.0, 0.5);

    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (64);
    const auto pointsOfThisTake = [&]
    {
        return history.read (cursor, points);
    };

    e.feed (signal);
    EXPECT_EQ (pointsOfThisTake(), 5u);
    std::set<std::uint32_t> seen { cursor.take };
    const auto takes = [&]
    {
        seen.insert (history.currentTake());
        return seen.size();
    };

    e.feed (signal, 512, true);
    EXPECT_EQ (takes(), 2u) << "the page's click";
    EXPECT_EQ (pointsOfThisTake(), 5u);
    EXPECT_EQ (points[0].endBlock, 1u);

    e.playing = true;
    e.feed (signal);
    EXPECT_EQ (takes(), 3u) << "transport start";
    e.feed (signal);
    EXPECT_EQ (takes(), 3u) << "a transport that keeps playing";
    EXPECT_EQ (pointsOfThisTake(), 10u);

    e.engine.prepare (48000.0, 2);
    EXPECT_EQ (takes(), 4u) << "preparing clears the loudness";
    EXPECT_EQ (pointsOfThisTake(), 0u);
}
