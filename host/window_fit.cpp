/*
 * Computes where a window goes and how small it may become, so that its frame stays within one
 * screen. It picks the screen first, takes the frame's margins off to get the room for the client
 * area, then settles the minimum, the size and the position in that order, each step relying on
 * the one before. It keeps no state, so callers pass in the screens and any saved geometry.
 */
#include "window_fit.h"

#include <algorithm>

namespace host {

namespace {

// Widened before multiplying, so large areas do not overflow int.
qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

} // namespace

WindowPlacement placeWindow(
    const std::optional<QRect>& saved, const QList<QRect>& screens, int primary, const QMargins& frame, const WindowRules& rules)
{
    if (screens.isEmpty())
        return { saved.value_or(QRect(QPoint(0, 0), rules.first)), rules.minimum };
    // An index out of range falls back to the first screen.
    QRect area = screens.value(primary, screens.front());
    if (saved) {
        qint64 best = 0;
        for (const QRect& screen : screens) {
            // Strictly greater: on a tie the earlier screen stays, and without any overlap the
            // primary does.
            if (const qint64 shared = overlap(saved->marginsAdded(frame), screen); shared > best) {
                best = shared;
                area = screen;
            }
        }
    }
    // The client area that fits the screen once the frame is around it.
    const QRect room = area.marginsRemoved(frame);
    // A screen smaller than the minimum lowers it, but never below 1 × 1.
    const QSize minimum = rules.minimum.boundedTo(room.size()).expandedTo(QSize(1, 1));
    const QSize wanted = saved ? saved->size() : rules.first;
    const QSize size = wanted.expandedTo(minimum).boundedTo(room.size().expandedTo(minimum));
    QRect geometry(QPoint(0, 0), size);
    if (saved)
        geometry.moveTopLeft(saved->topLeft());
    else
        geometry.moveCenter(room.center());
    // Inside the room: the right and bottom edges first, so the top-left wins when both clash.
    geometry.moveLeft(std::min(geometry.left(), room.right() - size.width() + 1));
    geometry.moveTop(std::min(geometry.top(), room.bottom() - size.height() + 1));
    geometry.moveLeft(std::max(geometry.left(), room.left()));
    geometry.moveTop(std::max(geometry.top(), room.top()));
    return { geometry, minimum };
}

} // namespace host
