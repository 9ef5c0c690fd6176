#pragma once
// How a cell's attributes look: its colours (reverse, faint, concealed, blinking) and the
// lines drawn over its text (underline styles and colour, overline, strike-through).

#include "terminal/terminal_emulator.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace pellara {

struct CellLook {
    QColor foreground;
    QColor background;
    bool showText = true; // false: concealed, or blinking and in its off phase
};

// `blinkOff`: the blink's off phase, when blinking cells show no text.
CellLook cellLook(const TerminalCell& cell, bool blinkOff);

// Underline, overline and strike-through over `span` (the run's cells), the text's
// baseline at `baseline`. The underline's own colour, when the cell has one, comes from
// `terminal`.
void drawCellLines(QPainter& painter, const QRectF& span, qreal baseline, const TerminalCell& cell,
    const QColor& foreground, const TerminalEmulator& terminal);

} // namespace pellara
