/*
 * Turns a character from U+2500 to U+259F into filled rectangles and a few stroked paths inside
 * one cell. drawBoxCharacter rejects anything outside that range, then picks drawLines for the
 * first 128 code points or drawBlock for the last 32, and both index tables on the strength of
 * that check. drawLines reads four arm weights from a table, finishes arcs, diagonals and dashes
 * early, and otherwise draws each arm from the cell's edge to a meeting point at the centre.
 * Nothing is kept between calls: the geometry comes from the cell's size alone, so cells of equal
 * size get equal lines.
 */
#include "terminal/widgets/box_drawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellara {

namespace {

// Each line character of U+2500–U+257F as its four arms from the centre, up, right, down,
// left: 0 none, 1 light, 2 heavy, 3 double. Letters mark the rest: 'a' arcs, 'x' diagonals.
constexpr const char* arms[128] = {
    "0101", "0202", "1010", "2020", "0101", "0202", "1010", "2020", // ─━│┃┄┅┆┇
    "0101", "0202", "1010", "2020", "0110", "0210", "0120", "0220", // ┈┉┊┋┌┍┎┏
    "0011", "0012", "0021", "0022", "1100", "1200", "2100", "2200", // ┐┑┒┓└┕┖┗
    "1001", "1002", "2001", "2002", "1110", "1210", "2110", "1120", // ┘┙┚┛├┝┞┟
    "2120", "2210", "1220", "2220", "1011", "1012", "2011", "1021", // ┠┡┢┣┤┥┦┧
    "2021", "2012", "1022", "2022", "0111", "0112", "0211", "0212", // ┨┩┪┫┬┭┮┯
    "0121", "0122", "0221", "0222", "1101", "1102", "1201", "1202", // ┰┱┲┳┴┵┶┷
    "2101", "2102", "2201", "2202", "1111", "1112", "1211", "1212", // ┸┹┺┻┼┽┾┿
    "2111", "1121", "2121", "2112", "2211", "1122", "1221", "2212", // ╀╁╂╃╄╅╆╇
    "1222", "2122", "2221", "2222", "0101", "0202", "1010", "2020", // ╈╉╊╋╌╍╎╏
    "0303", "3030", "0310", "0130", "0330", "0013", "0031", "0033", // ═║╒╓╔╕╖╗
    "1300", "3100", "3300", "1003", "3001", "3003", "1310", "3130", // ╘╙╚╛╜╝╞╟
    "3330", "1013", "3031", "3033", "0313", "0131", "0333", "1303", // ╠╡╢╣╤╥╦╧
    "3101", "3303", "1313", "3131", "3333", "a", "a", "a", // ╨╩╪╫╬╭╮╯
    "a", "x", "x", "x", "0001", "1000", "0100", "0010", // ╰╱╲╳╴╵╶╷
    "0002", "2000", "0200", "0020", "0201", "1020", "0102", "2010", // ╸╹╺╻╼╽╾╿
};

// Dashed lines: how many dashes a cell holds.
int dashes(char32_t ch)
{
    if (ch >= 0x2504 && ch <= 0x2507)
        return 3;
    if (ch >= 0x2508 && ch <= 0x250b)
        return 4;
    if (ch >= 0x254c && ch <= 0x254f)
        return 2;
    return 0;
}

// Requires ch in U+2500–U+257F, because the offset from U+2500 indexes the table directly.
void drawLines(QPainter& p, const QRect& r, char32_t ch, const QColor& color)
{
    const char* a = arms[ch - 0x2500];
    const int w = r.width();
    const int h = r.height();
    // An eighth of the shorter side, rounded, but at least one pixel: an 8 by 16 cell gives 1, a
    // 12 by 24 cell gives 2 because 1.5 rounds up.
    const int light = std::max(1, int(std::lround(std::min(w, h) / 8.0)));
    const int heavy = light * 2;
    // A double arm ('3') counts as light here, since it is drawn as two light lines.
    const auto thickness = [&](char kind) { return kind == '2' ? heavy : light; };
    // The centre lines, snapped to pixels: a light line is the same pixels in every cell.
    const int cx = r.left() + (w - light) / 2;
    const int cy = r.top() + (h - light) / 2;
    if (a[0] == 'a') {
        // Arcs: a rounded corner joining the two edges' centres.
        const qreal x = cx + light / 2.0, y = cy + light / 2.0;
        // Half the shorter side on both axes keeps the corner symmetric; in a tall cell the
        // straight pieces of the path cover the rest of the way to the edge.
        const qreal radius = std::min(w, h) / 2.0;
        const bool down = ch == 0x256d || ch == 0x256e;
        const bool right = ch == 0x256d || ch == 0x2570;
        // QRect's bottom() and right() name the last pixel inside, so 1 is added to end exactly
        // where the next cell starts.
        const qreal ey = down ? r.bottom() + 1 : r.top();
        const qreal ex = right ? r.right() + 1 : r.left();
        QPainterPath path;
        path.moveTo(x, ey);
        path.lineTo(x, y + (down ? radius : -radius));
        // The control point is the centre itself, so the curve leaves along the vertical line and
        // arrives along the horizontal one without a kink.
        path.quadTo(x, y, x + (right ? radius : -radius), y);
        path.lineTo(ex, y);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, light, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.restore();
        return;
    }
    if (a[0] == 'x') {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, light, Qt::SolidLine, Qt::FlatCap));
        const QRectF f(r.left(), r.top(), w, h);
        // Each test excludes the opposite diagonal, so U+2573 passes both and becomes a cross.
        if (ch != 0x2572)
            p.drawLine(f.topRight(), f.bottomLeft());
        if (ch != 0x2571)
            p.drawLine(f.topLeft(), f.bottomRight());
        p.restore();
        return;
    }
    // Read only after the 'a' and 'x' cases have returned: their table strings hold a single
    // letter and have no four arms.
    const char up = a[0], right = a[1], down = a[2], left = a[3];
    const int n = dashes(ch);
    // The bars take half-open spans, x0 included and x1 not; an empty or inverted span draws
    // nothing, which very small cells can produce.
    const auto hBar = [&](int x0, int x1, int y, int t) {
        if (x1 > x0)
            p.fillRect(QRect(x0, y, x1 - x0, t), color);
    };
    const auto vBar = [&](int y0, int y1, int x, int t) {
        if (y1 > y0)
            p.fillRect(QRect(x, y0, t, y1 - y0), color);
    };
    if (n) {
        // Dashed: only straight lines, the dashes centred in the cell.
        const bool horizontal = right != '0';
        // Either arm of the axis will do, since dashed characters have the same weight on both
        // sides of the centre.
        const int t = thickness(horizontal ? right : up);
        const int length = horizontal ? w : h;
        // A gap of a third of each dash's room, at least a pixel, split around the dash.
        const int gap = std::max(1, length / (3 * n));
        // Boundaries are computed from the whole length, so rounding does not add up. With length
        // 8 and n 3 the gap is 1 and the dashes cover 0–1, 2–4 and 5–7 (end excluded); the free
        // last pixel separates the dash from the next cell's first.
        for (int k = 0; k < n; ++k) {
            const int from = length * k / n + gap / 2;
            const int to = length * (k + 1) / n - (gap - gap / 2);
            if (horizontal)
                hBar(r.left() + from, r.left() + to, cy - (t - light) / 2, t);
            else
                vBar(r.top() + from, r.top() + to, cx - (t - light) / 2, t);
        }
        return;
    }
    const int left0 = r.left(), right1 = r.right() + 1, top0 = r.top(), bottom1 = r.bottom() + 1;
    const auto present = [](char kind) { return kind != '0'; };
    // The widest line across each direction, and where it starts (a heavy line is centred on
    // the light one's pixels).
    const int tv = std::max(present(up) ? thickness(up) : 0, present(down) ? thickness(down) : 0);
    const int th = std::max(present(left) ? thickness(left) : 0, present(right) ? thickness(right) : 0);
    const bool vDouble = up == '3' || down == '3';
    const bool hDouble = left == '3' || right == '3';
    const bool vAny = present(up) || present(down);
    const bool hAny = present(left) || present(right);
    // Double lines: two light lines one light line apart, around the centre line.
    const int xl = cx - light, xr = cx + light, yu = cy - light, yl = cy + light;
    // Where a double horizontal line starts (toward the right) or ends (toward the left):
    // at the vertical line on its side, or around the corner when that side has none.
    const auto doubleH = [&](bool sidePresent, bool toRight) {
        // With a single vertical line both horizontals begin on its pixels. With none they
        // overshoot the centre by one light width, so that the left and right halves overlap
        // instead of leaving a hole.
        if (!vDouble)
            return vAny ? (toRight ? cx : cx + light) : (toRight ? cx - light : cx + 2 * light);
        // For U+2554 (right and down double) the upper line has no arm on its side and starts at
        // xl, the outer corner, while the lower one starts at xr, the inner corner.
        return sidePresent ? (toRight ? xr : cx) : (toRight ? xl : cx + 2 * light);
    };
    // The same rule as doubleH turned by a quarter: the side is now left or right, and the lines
    // in question are yu and yl.
    const auto doubleV = [&](bool sidePresent, bool toBottom) {
        if (!hDouble)
            return hAny ? (toBottom ? cy : cy + light) : (toBottom ? cy - light : cy + 2 * light);
        return sidePresent ? (toBottom ? yl : cy) : (toBottom ? yu : cy + 2 * light);
    };
    const auto horizontalArm = [&](char kind, bool toRight) {
        if (!present(kind))
            return;
        if (kind == '3') {
            // The upper line looks at the up arm and the lower line at the down arm, so in a tee
            // each line breaks only where a vertical really leaves on its side.
            const int upper = doubleH(present(up), toRight), lower = doubleH(present(down), toRight);
            if (toRight) {
                hBar(upper, right1, yu, light);
                hBar(lower, right1, yl, light);
            } else {
                hBar(left0, upper, yu, light);
                hBar(left0, lower, yl, light);
            }
            return;
        }
        const int t = thickness(kind);
        const int y = cy - (t - light) / 2;
        // To the far side of the vertical line(s), so that corners fill.
        const bool through = present(up) && present(down);
        // When a double vertical passes through, the arm stops at the nearer of its two lines and
        // the channel between them stays open. When it only turns or ends here, the arm crosses
        // both lines to close the end. Beside a heavy vertical it starts at that line's outer
        // edge: light 2 and heavy 4 give cx - 1.
        const int from = vDouble ? (through ? xr : xl) : vAny ? cx - (tv - light) / 2 : cx;
        const int to = vDouble ? (through ? cx : xr + light) : vAny ? cx - (tv - light) / 2 + tv : cx + light;
        if (toRight)
            hBar(from, right1, y, t);
        else
            hBar(left0, to, y, t);
    };
    // Mirrors horizontalArm with the axes swapped, using th and hDouble; a change to the meeting
    // rules has to be made in both.
    const auto verticalArm = [&](char kind, bool toBottom) {
        if (!present(kind))
            return;
        if (kind == '3') {
            const int l = doubleV(present(left), toBottom), rr = doubleV(present(right), toBottom);
            if (toBottom) {
                vBar(l, bottom1, xl, light);
                vBar(rr, bottom1, xr, light);
            } else {
                vBar(top0, l, xl, light);
                vBar(top0, rr, xr, light);
            }
            return;
        }
        const int t = thickness(kind);
        const int x = cx - (t - light) / 2;
        const bool through = present(left) && present(right);
        const int from = hDouble ? (through ? yl : yu) : hAny ? cy - (th - light) / 2 : cy;
        const int to = hDouble ? (through ? cy : yl + light) : hAny ? cy - (th - light) / 2 + th : cy + light;
        if (toBottom)
            vBar(from, bottom1, x, t);
        else
            vBar(top0, to, x, t);
    };
    horizontalArm(right, true);
    horizontalArm(left, false);
    verticalArm(down, true);
    verticalArm(up, false);
}

void drawBlock(QPainter& p, const QRect& r, char32_t ch, const QColor& color)
{
    const int x0 = r.left(), y0 = r.top(), w = r.width(), h = r.height();
    const auto fill = [&](int left, int top, int right, int bottom) { // in pixels inside the cell
        // Drops empty areas, as when an eighth of a small cell rounds down to zero pixels.
        if (right > left && bottom > top)
            p.fillRect(QRect(x0 + left, y0 + top, right - left, bottom - top), color);
    };
    if (ch == 0x2580) {
        fill(0, 0, w, h / 2);
    } else if (ch >= 0x2581 && ch <= 0x2588) {
        // The offset from U+2580 is the number of eighths: U+2583 in a 16 pixel high cell is 6
        // pixels, rows 10 to 15. U+2588 gives 8 of 8, the full cell.
        fill(0, h - h * int(ch - 0x2580) / 8, w, h); // lower eighths
    } else if (ch >= 0x2589 && ch <= 0x258f) {
        // Counts down as the code point rises: U+2589 is seven eighths wide, U+258F one. U+258C
        // ends at w / 2, exactly where U+2590 starts.
        fill(0, 0, w * int(0x2590 - ch) / 8, h); // left eighths
    } else if (ch == 0x2590) {
        fill(w / 2, 0, w, h);
    } else if (ch >= 0x2591 && ch <= 0x2593) {
        QColor shade = color;
        // The three shades are one, two and three quarters of the colour's own alpha, laid over
        // whatever is already painted in the cell.
        shade.setAlphaF(color.alphaF() * int(ch - 0x2590) / 4.0);
        p.fillRect(r, shade);
    } else if (ch == 0x2594) {
        fill(0, 0, w, h / 8);
    } else if (ch == 0x2595) {
        fill(w - w / 8, 0, w, h);
    } else {
        // Quadrants: upper left 1, upper right 2, lower left 4, lower right 8.
        static constexpr int quadrants[] = { 4, 8, 1, 1 | 4 | 8, 1 | 8, 1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8 };
        // What remains is U+2596 to U+259F, matching the table's ten entries in order; for
        // instance U+2599 is index 3, everything but the upper right.
        const int q = quadrants[ch - 0x2596];
        // All quadrants share this split, so with an odd width such as 9 they are 4 and 5 pixels
        // wide and neither overlap nor leave a seam.
        const int mx = w / 2, my = h / 2;
        if (q & 1)
            fill(0, 0, mx, my);
        if (q & 2)
            fill(mx, 0, w, my);
        if (q & 4)
            fill(0, my, mx, h);
        if (q & 8)
            fill(mx, my, w, h);
    }
}

} // namespace

// Must accept the same range as the check in drawBoxCharacter, or a character claimed here would
// be left undrawn.
bool isBoxDrawing(char32_t ch)
{
    return ch >= 0x2500 && ch <= 0x259f;
}

void drawBoxCharacter(QPainter& painter, const QRect& cell, char32_t ch, const QColor& color)
{
    // This check keeps the table lookups in drawLines and drawBlock within bounds.
    if (ch < 0x2500 || ch > 0x259f || cell.isEmpty())
        return;
    if (ch < 0x2580)
        drawLines(painter, cell, ch, color);
    else
        drawBlock(painter, cell, ch, color);
}

} // namespace pellara
