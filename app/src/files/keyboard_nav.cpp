/*
 * Turns navigation keys into a target index in the visible list, selects that entry through
 * FileSelection and scrolls it into view. The cursor is remembered as a path, not an index, so it
 * can be found again after the list is reloaded or reordered. The closures from bindings fetch the
 * list and mode at each key press and end in move, moveToEdge or the side callback.
 */
#include "files/keyboard_nav.h"

#include "files/file_selection.h"

namespace pellara {

KeyboardNav::KeyboardNav(FileSelection& selection, std::function<void(bool right)> side)
    : _selection(selection)
    , _side(std::move(side))
{
}

void KeyboardNav::move(const QList<FileEntry>& list, ViewMode mode, int delta, bool extend)
{
    if (list.isEmpty() || delta == 0)
        return;
    // The index to start from; -1 means there is none.
    qsizetype a = -1;
    if (_cursor) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i).path == *_cursor) {
                // The cursor counts only while its entry is still selected. After a mouse click
                // elsewhere it is stale, and the selection below decides instead.
                if (_selection.contains(list.at(i)))
                    a = i;
                break;
            }
    }
    // Starts from the end of the selection that faces the movement: with rows 2 to 4 selected,
    // Down runs through to 4 and goes to 5, while Up stops at 2 and goes to 1.
    if (a < 0 && !_selection.isEmpty()) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (_selection.contains(list.at(i))) {
                a = i;
                if (delta < 0)
                    break;
            }
    }
    const qsizetype last = list.size() - 1;
    // With no start, forward lands on the first entry and backward on the last. Otherwise the step
    // stops at the ends: in 10 items with 4 columns, Down from 7 gives 11, clamped to 9.
    const qsizetype b = a < 0 ? (delta > 0 ? 0 : last) : std::clamp<qsizetype>(a + delta, 0, last);
    // A range needs a starting entry, so without one Shift selects just the target.
    _selection.click(list, list.at(b), extend && a >= 0);
    _cursor = list.at(b).path;
    _reveal(b, mode);
}

void KeyboardNav::moveToEdge(const QList<FileEntry>& list, ViewMode mode, bool end, bool extend)
{
    if (list.isEmpty())
        return;
    const qsizetype b = end ? list.size() - 1 : 0;
    _selection.click(list, list.at(b), extend && !_selection.isEmpty());
    _cursor = list.at(b).path;
    _reveal(b, mode);
}

int KeyboardNav::pageStep(ViewMode mode) const
{
    const bool grid = mode == ViewMode::icons;
    const int extent = grid ? _cellHeight : rowHeight;
    // Counts whole rows that fit, but at least one, since a step of 0 would make move do nothing.
    // Falls back to 10 rows without a scroll view or a known cell height, which also avoids
    // dividing by zero.
    const int rows = _scroll && extent > 0 ? std::max(1, _scroll->viewportHeight() / extent) : 10;
    // Whole rows of cells keep the cursor in its column: 5 rows of 4 columns step 20 items.
    return grid ? rows * _columns : rows;
}

void KeyboardNav::_reveal(qsizetype index, ViewMode mode)
{
    if (!_scroll || !_scroll->onScreen())
        return;
    const bool grid = mode == ViewMode::icons;
    const qint64 extent = grid ? _cellHeight : rowHeight;
    // Integer division gives the grid row: with 4 columns, index 9 is in row 2. _columns must be
    // at least 1.
    const qint64 top = grid ? (index / _columns) * _cellHeight + gridTopPadding : index * rowHeight;
    const qint64 visibleTop = _scroll->offset();
    const qint64 visibleBottom = visibleTop + _scroll->viewportHeight();
    qint64 target;
    // Scrolls as little as possible: an entry above the view is aligned to its top, one below to
    // its bottom, and a fully visible one moves nothing.
    if (top < visibleTop)
        target = top;
    else if (top + extent > visibleBottom)
        target = top + extent - _scroll->viewportHeight();
    else
        return;
    _scroll->jumpTo(int(std::clamp<qint64>(target, 0, _scroll->maxOffset())));
}

QList<KeyBinding> KeyboardNav::bindings(std::function<QList<FileEntry>()> visible, std::function<ViewMode()> mode)
{
    auto vertical = [this, visible, mode](int sign, bool extend) {
        return [this, visible, mode, sign, extend] {
            const ViewMode m = mode();
            // _columns is read at the key press, so a grid laid out again with another width still
            // moves by one full row.
            move(visible(), m, sign * (m == ViewMode::icons ? _columns : 1), extend);
        };
    };
    auto horizontal = [this, visible, mode](bool right) {
        return [this, visible, mode, right] {
            const ViewMode m = mode();
            // Icons step through the list linearly, so → at the end of a row continues on the next
            // one.
            if (m == ViewMode::icons)
                move(visible(), m, right ? 1 : -1, false);
            else if (_side)
                _side(right);
        };
    };
    auto horizontalExtend = [this, visible, mode](bool right) {
        return [this, visible, mode, right] {
            const ViewMode m = mode();
            // Outside the icons grid, Shift with ← or → does nothing; it does not open or close
            // folders.
            if (m == ViewMode::icons)
                move(visible(), m, right ? 1 : -1, true);
        };
    };
    auto edge = [this, visible, mode](bool end, bool extend) {
        return [this, visible, mode, end, extend] { moveToEdge(visible(), mode(), end, extend); };
    };
    auto page = [this, visible, mode](int sign, bool extend) {
        return [this, visible, mode, sign, extend] {
            const ViewMode m = mode();
            move(visible(), m, sign * pageStep(m), extend);
        };
    };
    return {
        { Qt::Key_Home, Qt::NoModifier, edge(false, false) },
        { Qt::Key_End, Qt::NoModifier, edge(true, false) },
        { Qt::Key_Home, Qt::ShiftModifier, edge(false, true) },
        { Qt::Key_End, Qt::ShiftModifier, edge(true, true) },
        { Qt::Key_PageUp, Qt::NoModifier, page(-1, false) },
        { Qt::Key_PageDown, Qt::NoModifier, page(1, false) },
        { Qt::Key_PageUp, Qt::ShiftModifier, page(-1, true) },
        { Qt::Key_PageDown, Qt::ShiftModifier, page(1, true) },
        { Qt::Key_Down, Qt::NoModifier, vertical(1, false) },
        { Qt::Key_Up, Qt::NoModifier, vertical(-1, false) },
        { Qt::Key_Right, Qt::NoModifier, horizontal(true) },
        { Qt::Key_Left, Qt::NoModifier, horizontal(false) },
        { Qt::Key_Down, Qt::ShiftModifier, vertical(1, true) },
        { Qt::Key_Up, Qt::ShiftModifier, vertical(-1, true) },
        { Qt::Key_Right, Qt::ShiftModifier, horizontalExtend(true) },
        { Qt::Key_Left, Qt::ShiftModifier, horizontalExtend(false) },
    };
}

} // namespace pellara
