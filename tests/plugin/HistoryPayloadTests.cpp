#include "HistoryPayload.h"

#include <gtest/gtest.h>

namespace
{
struct Piece
{
    int take;
    std::vector<double> values; // five per point
};

Piece parse (const juce::String& payload)
{
    const auto json = juce::JSON::parse (payload);
    Piece piece { static_cast<int> (json["take"]), {} };
    if (const auto* points = json["points"].getArray())
        for (const auto& v : *points)
            piece.values.push_back (static_cast<double> (v));
    return piece;
}

void push (LoudnessHistory& history, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        history.push (-20.0f, -21.0f, -22.0f, 0.5f);
}
} // namespace

TEST (HistoryPayload, ExactTextOfAFewPoints)
{
    const LoudnessHistory::Point points[] = {
        { 1, -23.456f, -22.5f, -300.0f, -100.0f },
        { 12, -0.004f, 1.235f, -70.0f, 0.5f },
        { 1234567, -300.0f, -350.5f, -18.0f, -6.02f },
    };
    EXPECT_EQ (makeHistoryPayload (7, points),
               R"({"take":7,"points":[0.1,-23.46,-22.50,-300.00,-100.00,1.2,-0.00,1.24,-70.00,0.50,123456.7,-300.00,-350.50,-18.00,-6.02]})");
    EXPECT_EQ (makeHistoryPayload (4294967295u, {}), R"({"take":4294967295,"points":[]})");
}

TEST (HistoryFeed, ANewPageGetsTheWholeTakeInBoundedPiecesThenLivePoints)
{
    LoudnessHistory history;
    HistoryFeed feed;
    std::uint64_t blocks = 72'000 + 5;
    push (history, static_cast<int> (blocks));
    EXPECT_FALSE (feed.next (history).has_value()) << "no page has started yet";

    for (int page = 0; page < 2; ++page)
    {
        SCOPED_TRACE (page);
        feed.pageStarted();
        std::size_t points = 0, pieces = 0;
        double lastTime = 0.0;
        while (const auto payload = feed.next (history))
        {
            const auto piece = parse (*payload);
            ASSERT_EQ (piece.values.size() % 5, 0u);
            ASSERT_LE (piece.values.size() / 5, HistoryFeed::pointsPerPiece);
            ASSERT_GT (piece.values[0], lastTime);
            lastTime = piece.values[piece.values.size() - 5];
            points += piece.values.size() / 5;
            ++pieces;
        }
        EXPECT_GE (points, 72'000u) << "two hours at 100 ms, the first blocks merged";
        EXPECT_LT (points, blocks);
        EXPECT_EQ (pieces, (points + HistoryFeed::pointsPerPiece - 1) / HistoryFeed::pointsPerPiece);
        EXPECT_DOUBLE_EQ (lastTime, static_cast<double> (blocks) / 10.0);

        push (history, 2);
        blocks += 2;
        const auto live = feed.next (history);
        ASSERT_TRUE (live.has_value());
        EXPECT_EQ (parse (*live).values.size(), 10u);
        EXPECT_FALSE (feed.next (history).has_value());
    }
}

TEST (HistoryFeed, ANewTakeComesFromItsFirstPointUnderANewNumber)
{
    LoudnessHistory history;
    HistoryFeed feed;
    feed.pageStarted();
    push (history, 30);
    const auto before = parse (*feed.next (history));

    history.startTake();
    EXPECT_FALSE (feed.next (history).has_value()) << "nothing to draw until the new take has a point";
    push (history, 2);
    const auto after = parse (*feed.next (history));
    EXPECT_NE (after.take, before.take);
    EXPECT_EQ (after.values, (std::vector { 0.1, -20.0, -21.0, -22.0, -6.02, 0.2, -20.0, -21.0, -22.0, -6.02 }));
}
