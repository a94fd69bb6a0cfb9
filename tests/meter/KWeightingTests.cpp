#include "meter/KWeighting.h"

#include <gtest/gtest.h>

TEST (KWeighting, DesignMatchesTheStandardsCoefficients)
{
    struct Case
    {
        double rate;
        double shelfB0, shelfB1, shelfB2, shelfA1, shelfA2;
        double highPassA1, highPassA2;
    };
    // The 48 kHz rows are the standard's own table; 44.1 kHz checks the pre-warping.
    const Case cases[] = {
        { 48000.0, 1.53512485958645, -2.69169618940533, 1.19839281085232, -1.69065929318241, 0.73248077421585, -1.99004745483398, 0.99007225036621 },
        { 44100.0, 1.53084123004984, 0.0, 0.0, -1.66365511325602, 0.71259542807323, -1.98916967362980, 0.98919903578704 },
    };

    for (const auto& c : cases)
    {
        const auto shelf = designKWeightingShelf (c.rate);
        const auto highPass = designKWeightingHighPass (c.rate);
        SCOPED_TRACE (c.rate);

        EXPECT_NEAR (shelf.b0, c.shelfB0, 1e-10);
        if (c.shelfB1 != 0.0)
        {
            EXPECT_NEAR (shelf.b1, c.shelfB1, 1e-10);
            EXPECT_NEAR (shelf.b2, c.shelfB2, 1e-10);
        }
        EXPECT_NEAR (shelf.a1, c.shelfA1, 1e-10);
        EXPECT_NEAR (shelf.a2, c.shelfA2, 1e-10);

        EXPECT_EQ (highPass.b0, 1.0);
        EXPECT_EQ (highPass.b1, -2.0);
        EXPECT_EQ (highPass.b2, 1.0);
        EXPECT_NEAR (highPass.a1, c.highPassA1, 1e-10);
        EXPECT_NEAR (highPass.a2, c.highPassA2, 1e-10);
    }
}
