/*
 * Translates a cell's attribute flags into something paintable, in two independent steps. cellLook
 * settles the colours and whether the text shows at all; drawCellLines then puts underline,
 * overline and strike-through on a span, scaled to its height. Neither keeps state, and the blink
 * phase and text colour are passed in by the caller.
 */
#include "terminal/widgets/cell_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellara {

// The order matters: colours are swapped for reverse first, so faint then fades the text toward
// the background it is really drawn on. Hidden text changes only showText; both colours are still
// returned.
CellLook cellLook(const TerminalCell& cell, bool blinkOff)
{
    CellLook look;
    const bool reverse = cell.has(TerminalCell::reverse);
    look.foreground = QColor::fromRgb(reverse ? cell.bg : cell.fg);
    look.background = QColor::fromRgb(reverse ? cell.fg : cell.bg);
    if (cell.has(TerminalCell::faint)) {
        // Halfway to the background.
        const QColor f = look.foreground, b = look.background;
        // Averages each channel: 200 on a background of 0 becomes 100.
        look.foreground = QColor((f.red() + b.red()) / 2, (f.green() + b.green()) / 2, (f.blue() + b.blue()) / 2);
    }
    look.showText = !cell.has(TerminalCell::conceal) && !(blinkOff && cell.has(TerminalCell::blink));
    return look;
}

void drawCellLines(QPainter& p, const QRectF& span, qreal baseline, const TerminalCell& cell,
    const QColor& foreground, const TerminalEmulator& terminal)
{
    // A sixteenth of the height, at least one pixel: 20 gives 1, 24 gives 2.
    const qreal thickness = std::max<qreal>(1, std::round(span.height() / 16));
    if (cell.has(TerminalCell::underline)) {
        // The cell stores the colour index plus one, leaving 0 to mean the text's colour.
        const QColor color = cell.underlineColor ? QColor::fromRgb(terminal.xtermColor(cell.underlineColor - 1)) : foreground;
        // Just below the baseline, inside the cell.
        const qreal y = std::min(baseline + thickness + 1, span.bottom() - 2 * thickness);
        // The cap of two thicknesses above the bottom leaves room for the lower line of a double
        // underline, which ends exactly at the span's bottom in the tightest case.
        switch (cell.underlineStyle()) {
        case TerminalCell::single:
            p.fillRect(QRectF(span.left(), y, span.width(), thickness), color);
            break;
        case TerminalCell::doubled:
            p.fillRect(QRectF(span.left(), y - thickness, span.width(), thickness), color);
            p.fillRect(QRectF(span.left(), y + thickness, span.width(), thickness), color);
            break;
        case TerminalCell::curly: {
            // A wave one period per cell-width-and-a-half, its crests inside the cell.
            const qreal amplitude = std::max<qreal>(1, thickness);
            const qreal period = std::max<qreal>(4, span.height() / 3);
            QPainterPath wave;
            wave.moveTo(span.left(), y);
            for (qreal x = span.left(); x < span.right(); x += period / 2) {
                const qreal sign = std::fmod((x - span.left()) / (period / 2), 2.0) < 1 ? -1 : 1;
                // A quadratic curve reaches half its control point's offset, so doubling it yields
                // crests of the intended amplitude. The sign flips every half period, and the last
                // piece ends at the span's edge.
                wave.quadTo(x + period / 4, y + sign * 2 * amplitude, std::min(x + period / 2, span.right()), y);
            }
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(color, thickness));
            p.setBrush(Qt::NoBrush);
            p.drawPath(wave);
            p.restore();
            break;
        }
        case TerminalCell::dotted:
        case TerminalCell::dashed: {
            const qreal on = cell.underlineStyle() == TerminalCell::dotted ? thickness : thickness * 4;
            const qreal off = cell.underlineStyle() == TerminalCell::dotted ? thickness : thickness * 2;
            // The pattern restarts at each span's left edge, and the last dot or dash is cut to
            // fit.
            for (qreal x = span.left(); x < span.right(); x += on + off)
                p.fillRect(QRectF(x, y, std::min(on, span.right() - x), thickness), color);
            break;
        }
        }
    }
    if (cell.has(TerminalCell::overline))
        p.fillRect(QRectF(span.left(), span.top(), span.width(), thickness), foreground);
    if (cell.has(TerminalCell::strike))
        p.fillRect(QRectF(span.left(), span.top() + span.height() / 2, span.width(), thickness), foreground);
}

} // namespace pellara
