#include "meter/ChannelLayout.h"

#include <gtest/gtest.h>

#include <string>

TEST (ChannelLayout, ParsesNamesAndListsOfSpeakers)
{
    struct Case
    {
        const char* text;
        const char* name; // nullptr: refused
    };
    const Case cases[] = {
        { "mono", "mono" },
        { "Stereo", "stereo" },
        { "5.0", "5.0" },
        { " 5.1 ", "5.1" },
        { "7.0", "7.0" },
        { "7.1", "7.1" },
        { "L,R,C,LFE,Ls,Rs", "5.1" },
        { "l, r, c, lfe, ls, rs", "5.1" },
        { "C", "mono" },
        { "L,R", "stereo" },
        { "L,R,C,LFE,Lrs,Rrs,Lss,Rss", "7.1" },
        { "L,R,C,Lss,Rss,Lrs,Rrs", "7.0" },
        { "L,R,C", "L,R,C" },
        { "C,L,R,Ls,Rs,LFE", "C,L,R,Ls,Rs,LFE" },
        { "L,R,Ls,Rs", "L,R,Ls,Rs" },
        { "L,R,C,LFE,Cs,Lss,Rss", "L,R,C,LFE,Cs,Lss,Rss" },
        { "L", "L" },
        { "", nullptr },
        { "6.1", nullptr },
        { "L,R,X", nullptr },
        { "L,R,", nullptr },
        { "L,L", nullptr },
        { "L,C,Ls,Rs", nullptr },
        { "LFE", nullptr },
        { "Ls", nullptr },
        { "L,R,C,LFE,Ls,Rs,Lss,Rss,Cs", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto layout = ChannelLayout::parse (c.text);
        if (c.name == nullptr)
        {
            EXPECT_FALSE (layout.has_value()) << '"' << c.text << '"';
            continue;
        }
        ASSERT_TRUE (layout.has_value()) << '"' << c.text << '"';
        EXPECT_EQ (layout->name(), c.name) << '"' << c.text << '"';
        EXPECT_EQ (ChannelLayout::parse (layout->name()), layout) << "its name reads back as itself: " << c.text;
    }
}

TEST (ChannelLayout, DefaultsForAChannelCount)
{
    const char* const expected[] = { nullptr, "mono", "stereo", nullptr, nullptr, "5.0", "5.1", nullptr, "7.1", nullptr };
    for (int count = 0; count < 10; ++count)
    {
        const auto layout = ChannelLayout::forChannelCount (count);
        EXPECT_EQ (layout.usable(), expected[count] != nullptr) << count;
        if (expected[count] != nullptr)
        {
            EXPECT_EQ (layout.name(), expected[count]);
            EXPECT_EQ (layout.count, count);
        }
    }
}

// The needles show the front pair wherever its channels sit; the LFE does not
// count, the surround, side and back channels count 1.41 times.
TEST (ChannelLayout, FrontPairAndWeights)
{
    const auto film = *ChannelLayout::parse ("C,L,R,Ls,Rs,LFE");
    EXPECT_EQ (film.frontLeft(), 1);
    EXPECT_EQ (film.frontRight(), 2);
    const float weights[] = { 1.0f, 1.0f, 1.0f, 1.41f, 1.41f, 0.0f };
    for (int c = 0; c < film.count; ++c)
        EXPECT_EQ (film.weight (c), weights[c]) << c;

    const auto wide = ChannelLayout::surround71();
    for (int c = 4; c < 8; ++c)
        EXPECT_EQ (wide.weight (c), 1.41f) << c;

    EXPECT_EQ (ChannelLayout::mono().frontLeft(), 0);
    EXPECT_EQ (ChannelLayout::mono().frontRight(), 0);
    EXPECT_EQ (ChannelLayout::mono().weight (0), 1.0f);
}
