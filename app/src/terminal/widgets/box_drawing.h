#pragma once
// Box-drawing (U+2500–U+257F) and block (U+2580–U+259F) characters drawn as lines and
// rectangles on the cell's pixel grid, so that lines meet across cells and rows whatever the
// font has (or lacks) for them.

#include <QColor>
#include <QRect>

class QPainter;

namespace pellara {

// Whether the character is drawn here rather than by the font.
bool isBoxDrawing(char32_t ch);

// Draws the character into the cell; `cell` is the cell's pixel rectangle (the next cell
// starts at its right edge + 1).
void drawBoxCharacter(QPainter& painter, const QRect& cell, char32_t ch, const QColor& color);

} // namespace pellara
