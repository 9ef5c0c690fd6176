#pragma once
// Search in a terminal's scrollback and screen: every match of a text (any case), across the
// rows a long line wrapped over, and the current match, which next() moves up towards older
// output and previous() down towards the prompt, both wrapping round.

#include "terminal/terminal_lines.h"

#include <QString>
#include <optional>
#include <vector>

namespace pellara {

class ScrollbackSearch {
public:
    static constexpr int maxMatches = 10000;

    void setNeedle(const QString& needle) { _needle = needle; }
    const QString& needle() const { return _needle; }
    // Finds the matches again. The current match stays where it was when it is still there,
    // else becomes the nearest one above it; with none yet, the last one (nearest the prompt).
    void refresh(const TerminalEmulator& terminal);
    void clear();

    const std::vector<TerminalRange>& matches() const { return _matches; }
    int currentIndex() const { return _current; }
    std::optional<TerminalRange> current() const;
    void next(); // up
    void previous(); // down
    // Whether a cell is inside a match, for drawing (matches in order, binary search).
    bool inMatch(TerminalPoint p) const;

private:
    QString _needle;
    std::vector<TerminalRange> _matches;
    int _current = -1;
};

} // namespace pellara
