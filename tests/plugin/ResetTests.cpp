#include "ProcessorFixture.h"

#include <gtest/gtest.h>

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
    float shortTerm, integrated, range;
};

Readings loudnessOf (const PreparedProcessor& h)
{
    return { h.read (h.processor.lufsST), h.read (h.processor.lufsI), h.read (h.processor.lra) };
}
} // namespace

TEST (Resets, TransportStartResetsBeforeTheBlockIsMeasured)
{
    PreparedProcessor h;
    FakePlayHead head;
    h.processor.setPlayHead (&head);
    h.feed (sineWave (997.0, -20.05, 4.0));
    ASSERT_NEAR (loudnessOf (h).range, 0.0f, 1e-6f);

    head.playing = true;
    h.feed (sineWave (997.0, -20.05, 0.05), 2400);
    const auto r = loudnessOf (h);
    EXPECT_EQ (r.shortTerm, -300.0f);
    EXPECT_EQ (r.integrated, -300.0f);
    EXPECT_EQ (r.range, -1.0f);

    // Playing on, blocks complete and nothing resets again.
    h.feed (sineWave (997.0, -20.05, 1.0));
    EXPECT_NEAR (loudnessOf (h).shortTerm, -20.05f, 0.05f);
    EXPECT_NEAR (loudnessOf (h).integrated, -20.05f, 0.05f);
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
    h.feed (sineWave (997.0, -20.05, 5.0), 4800);
    const float shortTerm = loudnessOf (h).shortTerm;

    for (int i = 0; i < 3; ++i)
        h.processor.resetRequested.store (true);

    h.feed (sineWave (997.0, -20.05, 0.05), 2400);
    EXPECT_FALSE (h.processor.resetRequested.load());
    EXPECT_EQ (loudnessOf (h).integrated, -300.0f);
    EXPECT_EQ (loudnessOf (h).range, -1.0f);
    EXPECT_EQ (loudnessOf (h).shortTerm, shortTerm);

    // The second block completes the first 100 ms after the reset; the range
    // needs two values, so it returns with the next completed block.
    h.feed (sineWave (997.0, -20.05, 0.1), 4800);
    EXPECT_NEAR (loudnessOf (h).integrated, -20.05f, 0.05f);
    EXPECT_EQ (loudnessOf (h).range, -1.0f);
    h.feed (sineWave (997.0, -20.05, 0.1), 4800);
    EXPECT_NEAR (loudnessOf (h).range, 0.0f, 1e-6f);
}
