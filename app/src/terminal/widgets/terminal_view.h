#pragma once
// Draws a session's emulator model: cells with their colours and attributes (blinking on a
// slow timer), box-drawing characters as lines, double-size lines, the cursor in the
// program's shape, a flash for the bell, the selection and the scrollback, repainting only
// damaged rows at most once per frame. Turns keys, pastes, the mouse and the wheel into input for the session, and its own
// size into the terminal's columns and rows.

#include "terminal/scrollback_search.h"
#include "terminal/terminal_emulator.h"
#include "terminal/terminal_links.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

class QScrollBar;

namespace pellara {

class TerminalFontSize;
class TerminalSearchBar;
class TerminalSession;

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TerminalView(TerminalSession* session, QWidget* parent = nullptr);

    TerminalSession* session() const { return _session; }
    // The first line shown, counted like TerminalEmulator::line.
    int topLine() const;
    QSizeF cellSize() const { return { _cellWidth, qreal(_cellHeight) }; }
    // The selected text, empty when nothing is selected.
    QString selectedText() const;
    void selectAll();
    void copy();
    void pasteClipboard(bool primarySelection = false);

    // The font size it follows (TerminalFontSize::instance() unless told otherwise).
    void setFontSize(TerminalFontSize* size);
    // Search in the scrollback (Ctrl+Shift+F).
    void openSearch();
    void closeSearch();
    TerminalSearchBar* searchBar() const { return _searchBar; }
    const ScrollbackSearch& search() const { return _search; }
    // The link under the pointer while Ctrl is held.
    std::optional<TerminalLink> hoveredLink() const { return _hoverLink; }

    static constexpr int padLeft = 10;
    static constexpr int padTop = 4;
    static constexpr int frameInterval = 16; // ms between repaints at most
    static constexpr int blinkInterval = 600; // ms of each blink phase (a slow blink)
    static constexpr int bellFlash = 150; // ms the view flashes for a bell

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Point {
        int line = 0;
        int column = 0;
        auto operator<=>(const Point&) const = default;
    };
    TerminalEmulator* _terminal() const;
    void _onChanged(const TerminalEmulator::Damage& damage);
    void _frame(bool now);
    void _fitSize();
    int _cellsRight() const; // x just right of the last column, left of the overlay bar
    void _updateScrollBar();
    void _scrollToBottom();
    Point _pointAt(QPointF pos) const;
    std::pair<int, int> _cellAt(QPointF pos) const; // screen row, column
    bool _selected(int line, int column) const;

    void _syncOverlay();
    void _applyFont();
    bool _zoomKey(QKeyEvent* event);
    void _runSearch(bool reveal);
    void _revealMatch();
    void _hover(QPointF pos, Qt::KeyboardModifiers modifiers);
    bool _openLinkAt(QPointF pos);
    bool _selectLine(QPointF pos);
    void _blink();

    QPointer<TerminalSession> _session;
    // A thin bar over the right padding: the area's own bar would change the terminal's width
    // whenever it came or went (the alternate screen has no scrollback to show).
    QScrollBar* _bar;
    QFont _font;
    QFont _bold, _italic, _boldItalic;
    qreal _cellWidth = 8;
    int _cellHeight = 16;
    int _ascent = 12;
    QTimer _frameTimer;
    QTimer* _blinkTimer; // children, found by name in tests
    QTimer* _bellTimer;
    bool _blinkOff = false; // blinking cells (and a blinking cursor) hidden
    std::vector<bool> _blinkRows; // screen rows with blinking cells, as last painted
    QElapsedTimer _lastFrame;
    int _dirtyFirst = 0, _dirtyLast = 0; // screen rows waiting for a repaint
    bool _fullRepaint = true;
    bool _fitPending = false;
    bool _stickToBottom = true;
    std::optional<Point> _anchor;
    std::optional<Point> _head;
    bool _selecting = false;
    int _mouseButtons = 0; // reported buttons held
    int _wheelDelta = 0; // eighths of a degree not yet turned into a step
    QPointer<TerminalFontSize> _fontSize;
    TerminalSearchBar* _searchBar = nullptr;
    ScrollbackSearch _search;
    QTimer _searchRefresh;
    std::optional<TerminalLink> _hoverLink;
    QElapsedTimer _doubleClicked; // for the third click of a triple click
    QPointF _doubleClickAt;
};

} // namespace pellara
