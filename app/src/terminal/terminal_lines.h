#pragma once
// Lines as the program wrote them: the rows a long line wrapped over joined into one text,
// with the cell each character came from, for searching and finding links across rows.

#include "terminal/terminal_emulator.h"

#include <QString>
#include <compare>
#include <vector>

namespace pellara {

// A cell, its line counted like TerminalEmulator::line.
struct TerminalPoint {
    int line = 0;
    int column = 0;
    auto operator<=>(const TerminalPoint&) const = default;
};

// The cells from `from` up to but excluding `to`, in reading order.
struct TerminalRange {
    TerminalPoint from;
    TerminalPoint to;
    bool contains(TerminalPoint p) const { return from <= p && p < to; }
    bool operator==(const TerminalRange&) const = default;
};

struct LogicalLine {
    int first = 0; // its first and last line
    int last = -1;
    QString text;
    // For each UTF-16 unit of text, the cell it came from and the cell after it.
    std::vector<TerminalPoint> starts;
    std::vector<TerminalPoint> ends;

    // The cells of text[from, to).
    TerminalRange range(qsizetype from, qsizetype to) const;
};

// Whether the line runs on into the next one. The model keeps no wrap marks: a line whose text
// reaches the last column counts as wrapped (so does one that ends exactly there).
bool runsOn(const TerminalLine& line, int columns);

// The logical line that starts at `line` (at most maxLogicalRows rows).
LogicalLine logicalLineFrom(const TerminalEmulator& terminal, int line);
// The logical line that holds `line`.
LogicalLine logicalLineAt(const TerminalEmulator& terminal, int line);

inline constexpr int maxLogicalRows = 64;

} // namespace pellara
