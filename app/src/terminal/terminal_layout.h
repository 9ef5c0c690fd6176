#pragma once
// The layout of the terminal dock and grid: where the dock sits and what it shows, and as plain
// functions the pair of terminals shown together, the rows of the grid and the panel's size limits.

#include <QList>
#include <algorithm>

namespace pellara {

enum class TerminalDockPosition { bottom, right };
enum class TerminalDockViewMode { single, explorer, pairs };

// Indexes [first, end) of the pair holding `activeIndex`: pairs are 0–1, 2–3, …
struct IndexRange {
    int first = 0;
    int end = 0;
    int size() const { return end - first; }
    bool operator==(const IndexRange&) const = default;
};
IndexRange terminalPairFor(int count, int activeIndex);
template <typename T> QList<T> terminalPairFor(const QList<T>& tabs, int activeIndex)
{
    const IndexRange r = terminalPairFor(int(tabs.size()), activeIndex);
    return tabs.mid(r.first, r.size());
}

// Row lengths of the grid for n terminals: up to 3 in one row, else about square.
QList<int> gridRows(int n);

// The mode the dock shows for `count` terminals and the chosen mode.
TerminalDockViewMode effectiveDockMode(int count, TerminalDockViewMode chosen);

struct SizeRange {
    int min = 0;
    int max = 0;
    int clamp(int v) const { return std::clamp(v, min, max); }
};
// Panel width limits with the dock on the right of an area `available` wide.
SizeRange rightPanelWidths(int available);
// Panel height limits with the dock below, in an area `available` high.
SizeRange bottomPanelHeights(int available);

} // namespace pellara
