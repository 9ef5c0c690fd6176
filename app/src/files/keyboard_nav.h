#pragma once
// Arrow, Home, End and page key movement of the selection in one files pane, and scrolling
// the moved-to entry into sight.

#include "core/file_entry.h"
#include "files/view_mode.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace pellara {

class FileSelection;

// The scroll position of a pane's list or grid, in points.
class ScrollController {
public:
    virtual ~ScrollController() = default;
    virtual bool onScreen() const = 0;
    virtual int offset() const = 0;
    virtual int viewportHeight() const = 0;
    virtual int maxOffset() const = 0;
    virtual void jumpTo(int offset) = 0;
};

// One keyboard shortcut: exact modifiers (keypad aside), whether holding it repeats.
struct KeyBinding {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    std::function<void()> run;
    bool repeats = true;

    bool matches(int pressedKey, Qt::KeyboardModifiers pressed) const
    {
        return pressedKey == key && (pressed & ~Qt::KeypadModifier) == modifiers;
    }
};

class KeyboardNav {
public:
    static constexpr int rowHeight = 30;
    static constexpr int gridTopPadding = 12;

    KeyboardNav(FileSelection& selection, std::function<void(bool right)> side);

    void setScrollController(ScrollController* scroll) { _scroll = scroll; }
    // A grid cell is as wide as the grid's width shared by its columns, and at least as tall
    // as its picture and name need.
    void setGrid(int columns, int cellWidth, int cellHeight)
    {
        _columns = std::max(1, columns);
        _cellWidth = cellWidth;
        _cellHeight = cellHeight;
    }
    int columns() const { return _columns; }
    int cellWidth() const { return _cellWidth; }
    int cellHeight() const { return _cellHeight; }
    const std::optional<QString>& cursor() const { return _cursor; }

    QList<KeyBinding> bindings(std::function<QList<FileEntry>()> visible, std::function<ViewMode()> mode);
    void move(const QList<FileEntry>& list, ViewMode mode, int delta, bool extend);
    // Home and End: to the first or the last entry, extending the selection when asked.
    void moveToEdge(const QList<FileEntry>& list, ViewMode mode, bool end, bool extend);
    // Entries one Page Up or Page Down moves by: the rows that fit in the view.
    int pageStep(ViewMode mode) const;
    void _reveal(qsizetype index, ViewMode mode);
    // A fresh start for another folder or tab: no cursor.
    void reset() { _cursor.reset(); }
    void dispose() { _scroll = nullptr; }

private:
    FileSelection& _selection;
    std::function<void(bool)> _side;
    ScrollController* _scroll = nullptr; // not owned
    int _columns = 1;
    int _cellWidth = 128;
    int _cellHeight = 128;
    std::optional<QString> _cursor;
};

} // namespace pellara
