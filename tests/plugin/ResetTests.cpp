#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct FakePlayHead final : juce::AudioPlayHead
{
    bool playing = false;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

struct Readings
{
    float shortTerm, integrated, range, momentary, maxMomentary, maxShortTerm, peakToLoudness;
};

Readings loudnessOf (const PreparedProcessor& h)
{
    const auto& p = h.processor;
    return { h.read (p.lufsST), h.read (p.lufsI), h.read (p.lra), h.read (p.lufsM), h.read (p.maxMomentary), h.read (p.maxShortTerm), h.read (p.plr) };
}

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

TEST (Resets, TransportStartResetsBeforeTheBlockIsMeasured)
{
    PreparedProcessor h;
    FakePlayHead head;
    h.processor.setPlayHead (&head);
    h.feed (sineWave (997.0, -20.05, 4.0));
    ASSERT_NEAR (loudnessOf (h).range, 0.0f, 1e-6f);

    // Louder before the start, so that maxima kept from then would show; the
    // silence keeps the loud samples out of the true-peak interpolator's reach.
    h.feed (sineWave (997.0, -10.0, 1.0));
    h.feedSilence (0.01);

    head.playing = true;
    h.feed (sineWave (997.0, -20.05, 0.05), 2400);
    const auto r = loudnessOf (h);
    EXPECT_EQ (r.shortTerm, -300.0f);
    expectStartedAgain (r);

    // Playing on, blocks complete and nothing resets again.
    h.feed (sineWave (997.0, -20.05, 1.0));
    const auto after = loudnessOf (h);
    for (const float reading : { after.shortTerm, after.integrated, after.momentary, after.maxMomentary, after.maxShortTerm })
        EXPECT_NEAR (reading, -20.05f, 0.05f);
    // A sine's true peak over its loudness; the joins between the pieces of
    // tone fed here add a little overshoot.
    EXPECT_NEAR (after.peakToLoudness, 0.0f, 0.2f);
}

TEST (Resets, RunningTransportAndMissingPlayHeadNeverReset)
{
    for (const int variant : { 0, 1, 2 })
    {
        PreparedProcessor h;
        FakePlayHead head;
        head.playing = true;
        head.hasPosition = variant != 2;
        if (variant != 0)
            h.processor.setPlayHead (&head);

        h.feed (sineWave (997.0, -20.05, 4.0));
        EXPECT_NEAR (loudnessOf (h).integrated, -20.05f, 0.05f) << variant;
        EXPECT_NEAR (loudnessOf (h).range, 0.0f, 1e-6f) << variant;
    }
}

TEST (Resets, FirstPlayingBlockAfterPrepareChangesNothing)
{
    PreparedProcessor with, without;
    FakePlayHead head;
    head.playing = true;
    with.processor.setPlayHead (&head);
    const auto tone = sineWave (997.0, -15.0, 2.0);
    with.feed (tone);
    without.feed (tone);
    EXPECT_EQ (loudnessOf (with).integrated, loudnessOf (without).integrated);
    EXPECT_EQ (loudnessOf (with).shortTerm, loudnessOf (without).shortTerm);
}

TEST (Resets, RequestedResetIsTakenOnceAndKeepsShortTerm)
{
    PreparedProcessor h;
    h.feed (sineWave (997.0, -14.0, 0.5), 4800);
    h.feed (sineWave (997.0, -20.05, 5.0), 4800);
    const float shortTerm = loudnessOf (h).shortTerm;

    for (int i = 0; i < 3; ++i)
        h.processor.resetRequested.store (true);

    h.feed (sineWave (997.0, -20.05, 0.05), 2400);
    EXPECT_FALSE (h.processor.resetRequested.load());
    expectStartedAgain (loudnessOf (h));
    EXPECT_EQ (loudnessOf (h).shortTerm, shortTerm);

    // The second block completes the first 100 ms after the reset; the range
    // needs two values, so it returns with the next completed block. The
    // momentary loudness needs 400 ms of audio after the reset.
    h.feed (sineWave (997.0, -20.05, 0.1), 4800);
    EXPECT_NEAR (loudnessOf (h).integrated, -20.05f, 0.05f);
    EXPECT_NEAR (loudnessOf (h).maxShortTerm, -20.05f, 0.05f) << "the -14 dBFS start is forgotten";
    EXPECT_NEAR (loudnessOf (h).peakToLoudness, 0.0f, 0.2f) << "the -14 dBFS peaks are forgotten";
    EXPECT_EQ (loudnessOf (h).range, -1.0f);
    EXPECT_EQ (loudnessOf (h).momentary, -300.0f);
    h.feed (sineWave (997.0, -20.05, 0.1), 4800);
    EXPECT_NEAR (loudnessOf (h).range, 0.0f, 1e-6f);
    h.feed (sineWave (997.0, -20.05, 0.1), 2400);
    EXPECT_EQ (loudnessOf (h).momentary, -300.0f) << "50 ms short of 400 ms";
    h.feed (sineWave (997.0, -20.05, 0.05), 2400);
    EXPECT_NEAR (loudnessOf (h).momentary, -20.05f, 0.05f);
    EXPECT_NEAR (loudnessOf (h).maxMomentary, -20.05f, 0.05f);
}

TEST (Resets, EveryLoudnessResetStartsANewHistoryTake)
{
    PreparedProcessor h;
    FakePlayHead head;
    h.processor.setPlayHead (&head);
    const auto& history = h.processor.history();
    const auto tone = sineWave (997.0, -20.0, 0.5);

    LoudnessHistory::Cursor cursor;
    std::vector<LoudnessHistory::Point> points (64);
    const auto pointsOfThisTake = [&]
    {
        return history.read (cursor, points);
    };

    h.feed (tone);
    EXPECT_EQ (pointsOfThisTake(), 5u);
    std::set<std::uint32_t> seen { cursor.take };
    const auto takes = [&]
    {
        seen.insert (history.currentTake());
        return seen.size();
    };

    h.processor.resetRequested.store (true);
    h.feed (tone);
    EXPECT_EQ (takes(), 2u) << "the page's click";
    EXPECT_EQ (pointsOfThisTake(), 5u);
    EXPECT_EQ (points[0].endBlock, 1u);

    head.playing = true;
    h.feed (tone);
    EXPECT_EQ (takes(), 3u) << "transport start";
    h.feed (tone);
    EXPECT_EQ (takes(), 3u) << "a transport that keeps playing";
    EXPECT_EQ (pointsOfThisTake(), 10u);

    h.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (takes(), 4u) << "preparing clears the loudness";
    EXPECT_EQ (pointsOfThisTake(), 0u);
}
