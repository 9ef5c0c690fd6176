/*
 * Joins wrapped rows into one text and records the cells behind each UTF-16 unit, so a match in
 * the text can be mapped back to the screen. logicalLineAt walks up to the first row,
 * logicalLineFrom collects downwards, and both ask runsOn where to stop.
 */
#include "terminal/terminal_lines.h"

namespace pellara {

TerminalRange LogicalLine::range(qsizetype from, qsizetype to) const
{
    if (from < 0 || to <= from || to > qsizetype(starts.size()))
        return {};
    // Taken from the last unit included, because starts[to] may lie on the next row or not exist.
    return { starts[size_t(from)], ends[size_t(to - 1)] };
}

bool runsOn(const TerminalLine& line, int columns)
{
    if (columns <= 0 || int(line.cells.size()) < columns)
        return false;
    const TerminalCell& last = line.cells[size_t(columns - 1)];
    // Width 0 is the covered half of a wide character, so the column is filled.
    return last.ch != 0 || last.width == 0;
}

LogicalLine logicalLineFrom(const TerminalEmulator& terminal, int first)
{
    LogicalLine out;
    out.first = first;
    out.last = first - 1;
    const int columns = terminal.columns();
    for (int l = first; l < terminal.lineCount() && l < first + maxLogicalRows; ++l) {
        const TerminalLine line = terminal.line(l);
        out.last = l;
        const int count = std::min<int>(int(line.cells.size()), columns);
        for (int c = 0; c < count; ++c) {
            const TerminalCell& cell = line.cells[size_t(c)];
            if (cell.width == 0)
                continue;
            const QString piece = line.textAt(c);
            const TerminalPoint start { l, c };
            const TerminalPoint end { l, c + (cell.width == 2 ? 2 : 1) };
            for (qsizetype k = 0; k < piece.size(); ++k) {
                out.text += piece.at(k);
                out.starts.push_back(start);
                out.ends.push_back(end);
            }
        }
        if (!runsOn(line, columns))
            break;
    }
    while (!out.text.isEmpty() && out.text.back() == QLatin1Char(' ')) {
        out.text.chop(1);
        out.starts.pop_back();
        out.ends.pop_back();
    }
    return out;
}

LogicalLine logicalLineAt(const TerminalEmulator& terminal, int line)
{
    int first = line;
    // Going back at most 63 rows keeps `line` within the 64 that logicalLineFrom collects.
    while (first > 0 && line - first < maxLogicalRows - 1 && runsOn(terminal.line(first - 1), terminal.columns()))
        --first;
    return logicalLineFrom(terminal, first);
}

} // namespace pellara
