#include "MeterChanges.h"

#include <gtest/gtest.h>

TEST (MeterChanges, OnlyWhatThePageLacksIsSent)
{
    const juce::String quiet = "{\"vuL\":0.000000}";
    const juce::String loud = "{\"vuL\":0.500000}";
    MeterChanges changes;

    // Each step: the event, or the payload the timer offers, and whether it goes out.
    const struct
    {
        const char* what;
        juce::String payload;
        bool sent;
    } steps[] = {
        { "the first payload a page sees", quiet, true },
        { "the same again", quiet, false },
        { "and again", quiet, false },
        { "a change", loud, true },
        { "the same as the change", loud, false },
        { "back to the first", quiet, true },
        { "page started", {}, false },
        { "unchanged, to the new page", quiet, true },
        { "unchanged after that", quiet, false },
        { "page started", {}, false },
        { "page started twice", {}, false },
        { "once to that page", quiet, true },
        { "not twice", quiet, false },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        if (s.payload.isEmpty())
            changes.pageStarted();
        else
            EXPECT_EQ (changes.take (s.payload), s.sent);
    }
}
