#include "meter/LoudnessHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Point = LoudnessHistory::Point;

// Everything after the cursor, read in pieces of `piece` points.
std::vector<Point> readAll (const LoudnessHistory& history, LoudnessHistory::Cursor& cursor, std::size_t piece = 2048)
{
    std::vector<Point> all, buffer (piece);
    while (const auto n = history.read (cursor, buffer))
        all.insert (all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (n));
    return all;
}

std::vector<Point> readAll (const LoudnessHistory& history)
{
    LoudnessHistory::Cursor cursor;
    return readAll (history, cursor);
}

// Block j of a take carries values that tell, after any merging, which
// blocks a point spans: momentary j (the highest is the last), short-term
// countdown - j (the highest is the first's), integrated j (the last).
constexpr float countdown = 1.0e6f;

std::uint64_t firstBlockOf (const Point& p) { return static_cast<std::uint64_t> (countdown - p.shortTerm); }

void pushNumbered (LoudnessHistory& history, std::uint64_t from, std::uint64_t to)
{
    for (auto j = from; j < to; ++j)
        history.push (static_cast<float> (j), countdown - static_cast<float> (j), static_cast<float> (j), 0.5f);
}

// Points follow each other without gap or overlap, and each spans what its
// values say it spans.
void expectUnbrokenFrom (const std::vector<Point>& points, std::uint64_t start)
{
    auto previousEnd = start;
    for (const auto& p : points)
    {
        const auto last = static_cast<float> (p.endBlock - 1);
        ASSERT_GT (p.endBlock, previousEnd);
        EXPECT_EQ (firstBlockOf (p), previousEnd) << "the point ending at block " << p.endBlock << " starts where the one before ends";
        EXPECT_EQ (p.momentary, last);
        EXPECT_EQ (p.integrated, last);
        previousEnd = p.endBlock;
    }
}

constexpr LoudnessHistory::Layout tiny { 8, 4, 3 };
} // namespace

TEST (LoudnessHistory, OnePointPerBlockWithItsReadings)
{
    LoudnessHistory history;
    const struct
    {
        float momentary, shortTerm, integrated, peak;
        Point expected;
    } cases[] = {
        { -23.0f, -22.5f, -300.0f, 0.5f, { 1, -23.0f, -22.5f, -300.0f, 20.0f * std::log10 (0.5f) } },
        { -18.25f, -19.0f, -20.0f, 1.0f, { 2, -18.25f, -19.0f, -20.0f, 0.0f } },
        { -350.5f, -400.0f, -300.0f, 0.0f, { 3, -300.0f, -300.0f, -300.0f, -100.0f } },
        { NAN, INFINITY, -INFINITY, NAN, { 4, -300.0f, -300.0f, -300.0f, -100.0f } },
    };
    for (const auto& c : cases)
        history.push (c.momentary, c.shortTerm, c.integrated, c.peak);

    const auto points = readAll (history);
    ASSERT_EQ (points.size(), std::size (cases));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (points[i].endBlock, cases[i].expected.endBlock);
        EXPECT_EQ (points[i].momentary, cases[i].expected.momentary);
        EXPECT_EQ (points[i].shortTerm, cases[i].expected.shortTerm);
        EXPECT_EQ (points[i].integrated, cases[i].expected.integrated);
        EXPECT_EQ (points[i].truePeak, cases[i].expected.truePeak);
    }
}

TEST (LoudnessHistory, ReadsContinueWhereTheLastStopped)
{
    LoudnessHistory history;
    LoudnessHistory::Cursor cursor;
    pushNumbered (history, 0, 10);

    std::vector<Point> piece (4);
    EXPECT_EQ (history.read (cursor, piece), 4u);
    EXPECT_EQ (piece[3].endBlock, 4u);
    EXPECT_EQ (history.read (cursor, piece), 4u);
    EXPECT_EQ (history.read (cursor, piece), 2u);
    EXPECT_EQ (piece[1].endBlock, 10u);
    EXPECT_EQ (history.read (cursor, piece), 0u) << "nothing new";

    pushNumbered (history, 10, 11);
    ASSERT_EQ (history.read (cursor, piece), 1u);
    EXPECT_EQ (piece[0].endBlock, 11u);
}

TEST (LoudnessHistory, EachResetStartsANewTakeFromItsFirstPoint)
{
    LoudnessHistory history;
    LoudnessHistory::Cursor cursor;
    pushNumbered (history, 0, 30);
    ASSERT_EQ (readAll (history, cursor).size(), 30u);
    const auto firstTake = cursor.take;

    history.startTake();
    EXPECT_NE (history.currentTake(), firstTake);
    EXPECT_TRUE (readAll (history, cursor).empty());
    EXPECT_EQ (cursor.take, history.currentTake()) << "the reader knows of the new take before its first point";

    pushNumbered (history, 0, 5);
    history.startTake();
    pushNumbered (history, 0, 3);
    const auto points = readAll (history, cursor);
    EXPECT_EQ (points.size(), 3u) << "only the newest take";
    EXPECT_EQ (points.back().endBlock, 3u);

    LoudnessHistory::Cursor stale { firstTake, 25 };
    EXPECT_EQ (readAll (history, stale).size(), 3u) << "a cursor of an older take reads the new one from its start";
}

// Takes of every length a small layout meets: within the finest ring, just
// over it, through several coarser rings, and beyond all of them.
TEST (LoudnessHistory, LongTakesKeepTheirBeginningAtCoarserResolution)
{
    const struct
    {
        std::uint64_t blocks;
        std::uint64_t firstBlockKept;
    } cases[] = { { 8, 0 }, { 9, 0 }, { 10, 0 }, { 17, 0 }, { 40, 0 }, { 64, 0 }, { 68, 0 }, { 200, 0 }, { 1000, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blocks);
        LoudnessHistory history { tiny };
        pushNumbered (history, 0, c.blocks);
        const auto points = readAll (history);

        ASSERT_FALSE (points.empty());
        EXPECT_EQ (points.back().endBlock, c.blocks);
        const auto start = firstBlockOf (points.front());
        if (c.blocks <= 8 + 4 * 2 + 4 * 4 + 4 * 8)
        {
            EXPECT_EQ (start, 0u) << "everything since the take started";
        }
        expectUnbrokenFrom (points, start);

        // The newest eight blocks are always there at 100 ms.
        std::size_t fine = 0;
        for (auto p = points.rbegin(); p != points.rend() && fine < 8 && p->endBlock == c.blocks - fine; ++p)
            ++fine;
        EXPECT_EQ (fine, std::min<std::uint64_t> (8, c.blocks));
    }
}

TEST (LoudnessHistory, TwoHoursAtFullResolutionAndTheRestCoarser)
{
    LoudnessHistory history;
    const std::uint64_t twoHours = 72'000, take = twoHours + 18'000;
    pushNumbered (history, 0, take);
    const auto points = readAll (history);

    ASSERT_FALSE (points.empty());
    EXPECT_EQ (firstBlockOf (points.front()), 0u) << "the take's first block is still covered";
    expectUnbrokenFrom (points, 0);
    ASSERT_GE (points.size(), twoHours);
    EXPECT_EQ (points[points.size() - twoHours].endBlock, take - twoHours + 1);
    EXPECT_LT (points.size(), take);
    EXPECT_LT (history.bytesReserved(), 4u << 20);
}

TEST (LoudnessHistory, MergedPointsTakeTheHighestPeak)
{
    LoudnessHistory history { { 2, 4, 1 } };
    for (const float peak : { 0.1f, 1.0f, 0.25f, 0.5f, 0.125f, 0.0f })
        history.push (-20.0f, -20.0f, -20.0f, peak);

    const auto points = readAll (history);
    ASSERT_EQ (points.size(), 4u);
    EXPECT_EQ (points[0].endBlock, 2u);
    EXPECT_EQ (points[0].truePeak, 0.0f);
    EXPECT_EQ (points[1].endBlock, 4u);
    EXPECT_NEAR (points[1].truePeak, -6.02f, 0.01f);
    EXPECT_EQ (points[3].endBlock, 6u);
    EXPECT_EQ (points[3].truePeak, -100.0f);
}

// A reader that has part of a span at 100 ms and comes back after the span
// was merged gets the merged point again whole, never a gap.
TEST (LoudnessHistory, AReaderBehindAMergeGoesOnFromWhereItWas)
{
    for (const std::uint64_t delivered : { 4u, 5u, 7u })
    {
        SCOPED_TRACE (delivered);
        LoudnessHistory history { tiny };
        LoudnessHistory::Cursor cursor;
        pushNumbered (history, 0, delivered);
        ASSERT_EQ (readAll (history, cursor).size(), delivered);

        pushNumbered (history, delivered, 30);
        const auto rest = readAll (history, cursor);
        ASSERT_FALSE (rest.empty());
        const auto start = firstBlockOf (rest.front());
        EXPECT_LE (start, delivered);
        EXPECT_GT (rest.front().endBlock, delivered);
        expectUnbrokenFrom (rest, start);
        EXPECT_EQ (rest.back().endBlock, 30u);
    }
}
