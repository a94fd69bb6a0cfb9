#include "PageStartWatch.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Remedies = std::vector<std::pair<int, PageRemedy>>;

// The remedies for a page that never draws, at their times in ms from the
// first load; a new view loads its page as the editor has it do.
Remedies remediesOver (PageStartWatch& watch, int tickMs, int forMs)
{
    Remedies remedies;
    for (int t = tickMs; t <= forMs; t += tickMs)
        if (const auto remedy = watch.remedy(); remedy != PageRemedy::none)
        {
            remedies.emplace_back (t, remedy);
            if (remedy == PageRemedy::newView)
                watch.loading();
        }
    return remedies;
}
} // namespace

TEST (PageStartWatch, APageThatNeverDrawsIsReloadedThenGivenANewViewAtLengtheningIntervals)
{
    PageStartWatch watch (16);
    watch.loading();
    // 5 s, then 10, 20 and 40 s after each remedy, and never more often than every 40 s.
    const Remedies expected { { 5008, PageRemedy::reload }, { 15008, PageRemedy::newView }, { 35008, PageRemedy::reload }, { 75008, PageRemedy::newView }, { 115008, PageRemedy::reload }, { 155008, PageRemedy::newView }, { 195008, PageRemedy::reload } };
    EXPECT_EQ (remediesOver (watch, 16, 200000), expected);
}

TEST (PageStartWatch, ADrawnPageIsLeftAloneAndTheNextLoadWaitsTheFirstIntervalAgain)
{
    PageStartWatch watch (16);
    watch.loading();
    EXPECT_EQ (remediesOver (watch, 16, 16000).size(), 2u);
    watch.pageDrawn();
    EXPECT_TRUE (remediesOver (watch, 16, 100000).empty());

    // A new view waits the first interval again and is first reloaded, whatever came before.
    watch.loading();
    EXPECT_EQ (remediesOver (watch, 16, 6000), (Remedies { { 5008, PageRemedy::reload } }));
}

TEST (PageStartWatch, ANonsenseTickStillAdvances)
{
    for (const int tick : { 0, -16 })
    {
        PageStartWatch watch (tick);
        watch.loading();
        int ticks = 0;
        while (watch.remedy() == PageRemedy::none)
            ASSERT_LT (++ticks, 10000) << tick;
    }
}

// A page that drew into a view that does not show gets a new view after the
// first wait; reloading the page would not mend the view.
TEST (PageStartWatch, ADrawnPageWhoseViewDoesNotShowGetsANewView)
{
    PageStartWatch watch (16);
    watch.loading();
    watch.pageDrawn();
    EXPECT_TRUE (remediesOver (watch, 16, 8000).empty());
    watch.viewNotShown();
    EXPECT_EQ (remediesOver (watch, 16, 6000), (Remedies { { 5008, PageRemedy::newView } }));

    // A page not yet drawn keeps its own count.
    PageStartWatch fresh (16);
    fresh.loading();
    fresh.viewNotShown();
    EXPECT_EQ (remediesOver (fresh, 16, 6000), (Remedies { { 5008, PageRemedy::reload } }));
}
