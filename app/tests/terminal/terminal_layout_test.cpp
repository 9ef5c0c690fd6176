// The dock's and grid's layout rules.
#include "terminal/terminal_layout.h"

#include <gtest/gtest.h>

using namespace pellara;

TEST(TerminalLayout, GridRows)
{
    // Rows differ by at most one and the longer ones come first: 7 gives 3, 2, 2, and not 3, 3, 1.
    // Up to 3 stay in one row.
    const std::pair<int, QList<int>> cases[] = {
        { 0, {} },
        { 1, { 1 } },
        { 3, { 3 } },
        { 4, { 2, 2 } },
        { 5, { 3, 2 } },
        { 6, { 3, 3 } },
        { 7, { 3, 2, 2 } },
        { 8, { 3, 3, 2 } },
        { 10, { 4, 3, 3 } },
    };
    for (const auto& [n, rows] : cases)
        EXPECT_EQ(gridRows(n), rows) << n;
}

TEST(TerminalLayout, PairsAreFixed)
{
    // Pairs start at even indexes and their end is excluded, so with 5 terminals both 2 and 3 give
    // 2 to 4. The odd last one stands alone, and an index past the end, such as 99, falls back to
    // it.
    EXPECT_EQ(terminalPairFor(0, 0), (IndexRange { 0, 0 }));
    EXPECT_EQ(terminalPairFor(5, 2), (IndexRange { 2, 4 }));
    EXPECT_EQ(terminalPairFor(5, 3), (IndexRange { 2, 4 }));
    EXPECT_EQ(terminalPairFor(5, 4), (IndexRange { 4, 5 }));
    EXPECT_EQ(terminalPairFor(5, 99), (IndexRange { 4, 5 }));
    EXPECT_EQ(terminalPairFor(QList<int> { 10, 11, 12 }, 1), (QList<int> { 10, 11 }));
}

TEST(TerminalLayout, EffectiveMode)
{
    using M = TerminalDockViewMode;
    // Pairs need two terminals and the explorer three; with fewer, the mode falls back to single.
    EXPECT_EQ(effectiveDockMode(1, M::pairs), M::single);
    EXPECT_EQ(effectiveDockMode(2, M::pairs), M::pairs);
    EXPECT_EQ(effectiveDockMode(2, M::explorer), M::single);
    EXPECT_EQ(effectiveDockMode(3, M::explorer), M::explorer);
}

TEST(TerminalLayout, PanelSizes)
{
    const SizeRange narrow = rightPanelWidths(500);
    EXPECT_EQ(narrow.min, 250);
    EXPECT_EQ(narrow.max, 250);
    // At 500 the limits meet at 250, so a wish for 480 becomes 250, while at 1000 it fits
    // unchanged.
    EXPECT_EQ(narrow.clamp(480), 250);
    const SizeRange wide = rightPanelWidths(1000);
    EXPECT_EQ(wide.min, 300);
    EXPECT_EQ(wide.max, 720);
    EXPECT_EQ(wide.clamp(480), 480);
    EXPECT_EQ(rightPanelWidths(400).min, 240);
    const SizeRange low = bottomPanelHeights(400);
    EXPECT_EQ(low.clamp(280), 260);
    EXPECT_EQ(low.min, 140);
    EXPECT_EQ(bottomPanelHeights(200).max, 140);
}
