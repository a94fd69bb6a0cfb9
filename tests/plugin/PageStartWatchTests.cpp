#include "PageStartWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The times, in ms from the load, at which a page that never starts is loaded again.
std::vector<int> reloadTimes (PageStartWatch& watch, int tickMs, int forMs)
{
    std::vector<int> times;
    for (int t = tickMs; t <= forMs; t += tickMs)
        if (watch.shouldReload())
            times.push_back (t);
    return times;
}
} // namespace

TEST (PageStartWatch, APageThatNeverStartsIsReloadedAtLengtheningIntervals)
{
    PageStartWatch watch (16);
    watch.loading();
    // 5 s, then 10, 20 and 40 s after each reload, and never more often than every 40 s.
    const auto times = reloadTimes (watch, 16, 200000);
    const std::vector<int> expected { 5008, 15008, 35008, 75008, 115008, 155008, 195008 };
    EXPECT_EQ (times, expected);
}

TEST (PageStartWatch, AStartedPageIsNeverReloadedUntilANewLoad)
{
    PageStartWatch watch (16);
    watch.loading();
    EXPECT_TRUE (reloadTimes (watch, 16, 4000).empty());
    watch.pageStarted();
    EXPECT_TRUE (reloadTimes (watch, 16, 100000).empty());

    // A new view waits the first interval again, whatever came before.
    watch.loading();
    EXPECT_EQ (reloadTimes (watch, 16, 6000), std::vector<int> { 5008 });
}

TEST (PageStartWatch, ANonsenseTickStillAdvances)
{
    for (const int tick : { 0, -16 })
    {
        PageStartWatch watch (tick);
        watch.loading();
        int ticks = 0;
        while (! watch.shouldReload())
            ASSERT_LT (++ticks, 10000) << tick;
    }
}
