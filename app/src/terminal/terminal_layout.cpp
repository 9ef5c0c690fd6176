/*
 * Stateless arithmetic on counts and sizes, where out-of-range input is clamped or gives an empty
 * result.
 */
#include "terminal/terminal_layout.h"

#include <cmath>

namespace pellara {

IndexRange terminalPairFor(int count, int activeIndex)
{
    if (count <= 0)
        return {};
    const int i = std::clamp(activeIndex, 0, count - 1);
    // Rounds down to an even index; with 5 terminals, index 4 gives [4, 5), a pair of one.
    const int s = (i / 2) * 2;
    return { s, std::min(s + 2, count) };
}

QList<int> gridRows(int n)
{
    if (n <= 0)
        return {};
    if (n <= 3)
        return { n };
    int c = 2;
    while (c * c < n)
        ++c;
    const int r = (n + c - 1) / c;
    QList<int> rows;
    // The first n % r rows take one extra: 7 gives c = 3, r = 3 and rows 3, 2, 2.
    for (int i = 0; i < r; ++i)
        rows.append(n / r + (i < n % r ? 1 : 0));
    return rows;
}

TerminalDockViewMode effectiveDockMode(int count, TerminalDockViewMode chosen)
{
    if (count <= 1)
        return TerminalDockViewMode::single;
    if (count == 2)
        return chosen == TerminalDockViewMode::pairs ? TerminalDockViewMode::pairs : TerminalDockViewMode::single;
    return chosen;
}

SizeRange rightPanelWidths(int available)
{
    int m = 300;
    if (available < 580)
        m = std::clamp(int(std::lround(0.5 * available)), 240, 300);
    // Kept at or above m because std::clamp needs min <= max; 500 available gives 250 for both.
    const int M = std::max(available - 280, m);
    return { m, M };
}

SizeRange bottomPanelHeights(int available)
{
    return { 140, std::max(available - 140, 140) };
}

} // namespace pellara
