/*
 * Shows a terminal emulator's lines in a scroll area and sends keys, mouse, wheel and pasted text
 * back to it. Changes from the emulator gather as dirty rows and are painted at most once per
 * frame; the hidden scroll bar of the area holds the first line shown, and an overlay bar mirrors
 * it. Selection, search matches and links use line indexes that count the scrollback first and the
 * screen after it, while the emulator's cursor and mouse calls use rows. The grid follows the font
 * and the viewport, and is fitted only while the view is visible.
 */
#include "terminal/widgets/terminal_view.h"

#include "terminal/terminal_emulator.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_session.h"
#include "terminal/widgets/terminal_search_bar.h"
#include "terminal/widgets/box_drawing.h"
#include "terminal/widgets/cell_style.h"
#include "ui/accessible_control.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>

namespace pellara {

namespace {

// Looks at the first character of a cell's text, so combining marks after it do not matter. The
// extra signs keep paths, addresses and options such as --depth=1 in one word.
bool isWordChar(const QString& s)
{
    if (s.isEmpty())
        return false;
    const QChar c = s.at(0);
    return c.isLetterOrNumber() || QStringLiteral("-_./~:@%+=").contains(c);
}

} // namespace

TerminalView::TerminalView(TerminalSession* session, QWidget* parent)
    : QAbstractScrollArea(parent)
    , _session(session)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The area's own bars stay hidden so that they take no width from the grid. The vertical one
    // still holds the scroll position; _bar is what the user sees and drags.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bar = new QScrollBar(Qt::Vertical, this);
    _bar->setCursor(Qt::ArrowCursor);
    _bar->setStyleSheet(QStringLiteral(
        "QScrollBar { background: transparent; width: 8px; margin: 0; }"
        "QScrollBar::handle { background: rgba(255, 255, 255, 70); border-radius: 4px; min-height: 24px; }"
        "QScrollBar::handle:hover { background: rgba(255, 255, 255, 120); }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    _bar->hide();
    // A drag on the overlay moves the area's bar, whose change comes back through _syncOverlay.
    // That method blocks the overlay's signals, so the two do not answer each other in a loop.
    connect(_bar, &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _syncOverlay(); });
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole exposed area itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setAccessibleControl(this, { QAccessible::Terminal, {}, {}, {} });
    setAccessibleName(QStringLiteral("Terminal"));

    viewport()->setMouseTracking(true); // links under the pointer while Ctrl is held
    setFontSize(&TerminalFontSize::instance());

    _searchRefresh.setSingleShot(true);
    _searchRefresh.setInterval(150);
    connect(&_searchRefresh, &QTimer::timeout, this, [this] { _runSearch(false); });

    _frameTimer.setSingleShot(true);
    connect(&_frameTimer, &QTimer::timeout, this, [this] { _frame(false); });
    _blinkTimer = new QTimer(this);
    _blinkTimer->setObjectName(QStringLiteral("terminalBlink"));
    _blinkTimer->setInterval(blinkInterval);
    connect(_blinkTimer, &QTimer::timeout, this, &TerminalView::_blink);
    _bellTimer = new QTimer(this);
    _bellTimer->setObjectName(QStringLiteral("terminalBell"));
    _bellTimer->setSingleShot(true);
    _bellTimer->setInterval(bellFlash);
    // By this repaint the timer is no longer active, and paintEvent leaves the flash out.
    connect(_bellTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    if (TerminalEmulator* t = _terminal()) {
        connect(t, &TerminalEmulator::changed, this, &TerminalView::_onChanged);
        connect(t, &TerminalEmulator::bell, this, [this] {
            // A bell during the flash starts its time again, so the flash lasts longer instead of
            // blinking twice.
            _bellTimer->start();
            viewport()->update();
        });
    }
    // The bar's range has to be known before the view can go to its end.
    _updateScrollBar();
    _scrollToBottom();
}

// Moves the view to another shared font size. The old one is disconnected first, or its zoom would
// still refit this view. With null the default size is used, and the zoom keys are left to the
// program.
void TerminalView::setFontSize(TerminalFontSize* size)
{
    if (_fontSize)
        disconnect(_fontSize, nullptr, this, nullptr);
    _fontSize = size;
    if (size)
        connect(size, &TerminalFontSize::changed, this, &TerminalView::_applyFont);
    _applyFont();
}

void TerminalView::_applyFont()
{
    _font = terminalFont(_fontSize ? _fontSize->pointSize() : TerminalFontSize::defaultSize);
    _bold = _font;
    _bold.setBold(true);
    _italic = _font;
    _italic.setItalic(true);
    _boldItalic = _bold;
    _boldItalic.setItalic(true);
    const QFontMetricsF metrics(_font);
    // The width keeps its fraction, so columns do not drift from the font's advance. The minimum
    // of 1 keeps the divisions by it valid.
    _cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // A whole number of pixels, so rows meet without seams, and at least 1.2 times the font's
    // pixel size: a 20 px font whose metrics are 20 high gets rows of 24.
    _cellHeight = std::max(int(std::ceil(metrics.height())), int(std::ceil(QFontInfo(_font).pixelSize() * 1.2)));
    // The baseline's distance from the top of the row, with the spare height split evenly: in a
    // row of 24, metrics of height 20 and ascent 16 give 2 + 16 = 18.
    _ascent = int(std::round((_cellHeight - metrics.height()) / 2 + metrics.ascent()));
    // A new grid: as many columns and rows as now fit, told to the program.
    _fitSize();
    viewport()->update();
}

bool TerminalView::_zoomKey(QKeyEvent* event)
{
    // Shift is masked out because many layouts need it to type a plus. Minus and zero look at it
    // again below, and with Shift they go on to the program.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::ControlModifier || !_fontSize)
        return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        _fontSize->zoomIn();
        return true;
    case Qt::Key_Minus:
        if (shift)
            return false; // Ctrl+_ is the program's
        _fontSize->zoomOut();
        return true;
    case Qt::Key_0:
        if (shift)
            return false;
        _fontSize->reset();
        return true;
    default:
        return false;
    }
}

// Makes the bar on first use and keeps it, so the last text is still in the field the next time.
// The bar must be placed and shown before the search runs, because _runSearch does nothing while
// it is hidden.
void TerminalView::openSearch()
{
    if (!_searchBar) {
        _searchBar = new TerminalSearchBar(this);
        connect(_searchBar, &TerminalSearchBar::needleChanged, this, [this](const QString& needle) {
            _search.setNeedle(needle);
            _runSearch(true);
        });
        connect(_searchBar, &TerminalSearchBar::up, this, [this] {
            // Output may have changed the lines since the last search, so the matches are
            // refreshed before moving among them. Up takes the next match and down the previous
            // one.
            _runSearch(false);
            _search.next();
            _revealMatch();
        });
        connect(_searchBar, &TerminalSearchBar::down, this, [this] {
            _runSearch(false);
            _search.previous();
            _revealMatch();
        });
        connect(_searchBar, &TerminalSearchBar::closed, this, &TerminalView::closeSearch);
    }
    _syncOverlay();
    _searchBar->open();
    // closeSearch cleared the search but not the field, so the text is handed over again.
    _search.setNeedle(_searchBar->needle());
    _runSearch(true);
}

void TerminalView::closeSearch()
{
    if (!_searchBar)
        return;
    _searchBar->hide();
    _search.clear();
    _searchRefresh.stop();
    // The keyboard goes back to the terminal, since the field that had it is now hidden.
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// Searches the terminal again. With reveal the view may scroll to the current match, for a change
// the user made; without it just the count and the marks are renewed, so that new output does not
// move what is being read.
void TerminalView::_runSearch(bool reveal)
{
    TerminalEmulator* t = _terminal();
    if (!t || !_searchBar || !_searchBar->isVisible())
        return;
    _search.refresh(*t);
    if (reveal)
        _revealMatch();
    else {
        // The index counts from zero and the bar from one: index 2 among 12 matches shows "3 de
        // 12".
        _searchBar->setCount(_search.currentIndex() + 1, int(_search.matches().size()));
        viewport()->update();
    }
}

void TerminalView::_revealMatch()
{
    TerminalEmulator* t = _terminal();
    if (!t || !_searchBar)
        return;
    _searchBar->setCount(_search.currentIndex() + 1, int(_search.matches().size()));
    if (const auto match = _search.current()) {
        const int top = topLine();
        if (match->from.line < top || match->to.line >= top + t->rows()) {
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(std::clamp(match->from.line - t->rows() / 2, 0, bar->maximum()));
        }
    }
    viewport()->update();
}

// Finds the link under the pointer while Ctrl is held and marks it. Calling it without Ctrl clears
// the mark, which is how a key release uses it.
void TerminalView::_hover(QPointF pos, Qt::KeyboardModifiers modifiers)
{
    TerminalEmulator* t = _terminal();
    std::optional<TerminalLink> link;
    // A key press also comes here, with the pointer perhaps outside the view, so the position is
    // checked before a cell is taken from it.
    if (t && (modifiers & Qt::ControlModifier) && viewport()->rect().contains(pos.toPoint())) {
        const auto [row, col] = _cellAt(pos);
        if (row >= 0 && row < t->rows() && col >= 0 && col < t->columns())
            link = linkAt(*t, { topLine() + row, col });
    }
    // The same when both are absent or both cover the same range. This spares a repaint for each
    // small move within one link.
    const bool same = link.has_value() == _hoverLink.has_value() && (!link || link->range == _hoverLink->range);
    if (same)
        return;
    _hoverLink = std::move(link);
    viewport()->setCursor(_hoverLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    viewport()->update();
}

// Looks the link up afresh at the click instead of relying on the hover mark. False means there
// was nothing to open, and the press goes on to its usual handling.
bool TerminalView::_openLinkAt(QPointF pos)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return false;
    const auto [row, col] = _cellAt(pos);
    if (row < 0 || row >= t->rows() || col < 0 || col >= t->columns())
        return false;
    const std::optional<TerminalLink> link = linkAt(*t, { topLine() + row, col });
    if (!link)
        return false;
    QDesktopServices::openUrl(link->url);
    return true;
}

bool TerminalView::_selectLine(QPointF pos)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return false;
    const auto [row, col] = _cellAt(pos);
    (void)col;
    const LogicalLine line = logicalLineAt(*t, topLine() + std::clamp(row, 0, t->rows() - 1));
    // From the start of the first row to one past the last column of the last row, because the end
    // of a selection is exclusive.
    _anchor = Point { line.first, 0 };
    _head = Point { line.last, t->columns() };
    // The button is still down after the third click; without this, a small move would drag the
    // head and shrink the line.
    _selecting = false;
    viewport()->update();
    // Only some platforms have a primary selection, the one pasted with the middle button.
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    return true;
}

// Null without a session, so the methods here test the result before using it.
TerminalEmulator* TerminalView::_terminal() const
{
    return _session ? &_session->terminal() : nullptr;
}

// The bar's value is a line index: with 1000 lines of scrollback, 1000 shows the live screen and
// 990 shows it ten lines further back.
int TerminalView::topLine() const
{
    return verticalScrollBar()->value();
}

void TerminalView::_onChanged(const TerminalEmulator::Damage& d)
{
    if (!_terminal())
        return;
    // Damage is given in screen rows. Those match the viewport's rows only at the bottom and when
    // nothing has scrolled; otherwise everything is painted again.
    if (d.scrolled > 0 || !_stickToBottom)
        _fullRepaint = true;
    // A running timer is left alone. Starting it again on each change would put the search off for
    // as long as output keeps coming.
    if (_searchBar && _searchBar->isVisible() && !_search.needle().isEmpty() && !_searchRefresh.isActive())
        _searchRefresh.start();
    // The range excludes its end, so equal ends mean no damage. Ranges are joined into one that
    // covers both: rows 3 to 5 and 10 to 11 become 3 to 11.
    if (d.first < d.last) {
        if (_dirtyFirst >= _dirtyLast) {
            _dirtyFirst = d.first;
            _dirtyLast = d.last;
        } else {
            _dirtyFirst = std::min(_dirtyFirst, d.first);
            _dirtyLast = std::max(_dirtyLast, d.last);
        }
    }
    // At most one repaint per frame: at once after a quiet spell (an echoed key), else when
    // the frame's time has come (a flood repaints once per frame, not once per read).
    if (_frameTimer.isActive())
        return;
    // The very first change counts as coming after a full interval, so it is painted at once.
    const qint64 since = _lastFrame.isValid() ? _lastFrame.elapsed() : frameInterval;
    if (since >= frameInterval) {
        _frame(true);
        return;
    }
    _frameTimer.start(int(frameInterval - since));
}

// Ends a frame: the bar takes the new range, the view follows the output if it was at the bottom,
// and then the gathered rows are painted. Following has to come after the range, or it would stop
// at the old end.
void TerminalView::_frame(bool now)
{
    _lastFrame.restart();
    _updateScrollBar();
    if (_stickToBottom)
        _scrollToBottom();
    if (_fullRepaint) {
        viewport()->update();
    } else if (_dirtyFirst < _dirtyLast) {
        const int y = padTop + _dirtyFirst * _cellHeight;
        // The cells only: the overlay bar over the right padding is not drawn again with them.
        const QRect rows(0, y, _cellsRight(), (_dirtyLast - _dirtyFirst) * _cellHeight);
        // A few rows after a quiet spell (an echoed key) are painted right away.
        if (now && isVisible())
            viewport()->repaint(rows);
        else
            viewport()->update(rows);
    }
    // Both marks are cleared together, so the next change starts from an empty range.
    _fullRepaint = false;
    _dirtyFirst = _dirtyLast = 0;
}

int TerminalView::_cellsRight() const
{
    TerminalEmulator* t = _terminal();
    // Rounded up with one pixel more, so that the last column's fractional edge is covered.
    const int cells = t ? int(std::ceil(padLeft + t->columns() * _cellWidth)) + 1 : viewport()->width();
    return std::min(cells, viewport()->width() - padLeft);
}

void TerminalView::_updateScrollBar()
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    QScrollBar* bar = verticalScrollBar();
    // A smaller range can change the value. Blocking the signal keeps that from reaching
    // scrollContentsBy and being taken for the user's scrolling; the overlay is then brought up to
    // date by hand.
    const QSignalBlocker block(bar);
    // The last value equals the scrollback's size, where the first line shown is the screen's
    // first row.
    bar->setRange(0, t->scrollbackSize());
    bar->setPageStep(t->rows());
    bar->setSingleStep(1);
    _syncOverlay();
}

void TerminalView::_syncOverlay()
{
    TerminalEmulator* t = _terminal();
    const QScrollBar* own = verticalScrollBar();
    const QSignalBlocker block(_bar);
    _bar->setRange(own->minimum(), own->maximum());
    _bar->setPageStep(own->pageStep());
    _bar->setValue(own->value());
    _bar->setGeometry(width() - 9, 2, 8, height() - 4);
    // Hidden when there is nothing to scroll to and while a full-screen program uses the alternate
    // screen.
    _bar->setVisible(t && own->maximum() > 0 && !t->altScreen());
    if (_searchBar) {
        // A little wider than its hint, but within the view, and 16 from the right edge: a hint of
        // 300 in a view of 800 gives a width of 380 at x 404.
        const int w = std::min(_searchBar->sizeHint().width() + 80, width() - 24);
        _searchBar->setGeometry(width() - w - 16, 6, w, _searchBar->sizeHint().height());
    }
}

void TerminalView::_scrollToBottom()
{
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() != bar->maximum()) {
        // With the signal blocked, scrollContentsBy does not run, so the repaint, the overlay and
        // _stickToBottom are all seen to here.
        const QSignalBlocker block(bar);
        bar->setValue(bar->maximum());
        viewport()->update();
        _syncOverlay();
    }
    _stickToBottom = true;
}

// Runs when the scroll position changes through the bar. Away from the end it turns following off,
// so new output leaves the view where it is; back at the end it turns following on. The viewport
// is repainted whole instead of being shifted.
void TerminalView::scrollContentsBy(int, int)
{
    _stickToBottom = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    viewport()->update();
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    _syncOverlay();
    // Once the layouts around have settled: a first size taken from a frame not yet laid out
    // would reach the shell, which draws its prompt for it.
    if (_fitPending)
        return;
    // One waiting fit serves all the resizes that come before the event loop runs it.
    _fitPending = true;
    QTimer::singleShot(0, this, [this] {
        _fitPending = false;
        _fitSize();
    });
}

// Works out the grid and tells the emulator. A hidden view is skipped, as its size may not be
// final; showEvent fits it later.
void TerminalView::_fitSize()
{
    TerminalEmulator* t = _terminal();
    if (!t || !isVisible())
        return;
    // Only whole cells count: 690 pixels between the paddings at 8.5 each make 81 columns. The
    // minimums keep the grid from becoming empty in a tiny view.
    const int columns = std::max(2, int((viewport()->width() - 2 * padLeft) / _cellWidth));
    const int rows = std::max(1, (viewport()->height() - 2 * padTop) / _cellHeight);
    t->resize(columns, rows);
    _updateScrollBar();
    if (_stickToBottom)
        _scrollToBottom();
    viewport()->update();
}

// The head comes before the anchor when dragging backwards, so the two are put in order first. The
// end is exclusive: from column 3 to column 7 of a line selects 3, 4, 5 and 6.
bool TerminalView::_selected(int line, int column) const
{
    if (!_anchor || !_head || *_anchor == *_head)
        return false;
    const Point a = std::min(*_anchor, *_head);
    const Point b = std::max(*_anchor, *_head);
    const Point p { line, column };
    return a <= p && p < b;
}

// Paints the exposed rows from back to front: cell backgrounds, text with its lines, search
// matches, the link's underline, the selection and the cursor, with the bell's flash over
// everything. It also notes which rows blink and starts or stops the blink timer accordingly.
void TerminalView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    TerminalEmulator* t = _terminal();
    const TerminalPalette palette = t ? t->palette() : TerminalPalette {};
    const QRect exposed = event->rect();
    p.fillRect(exposed, QColor::fromRgba(palette.background));
    if (!t)
        return;
    const int top = topLine();
    // Only rows touching the exposed area are visited, so a dirty strip costs no more than its own
    // rows.
    const int firstRow = std::max(0, (exposed.top() - padTop) / _cellHeight);
    const int lastRow = std::min(t->rows() - 1, (exposed.bottom() - padTop) / _cellHeight);
    const int screenTop = t->scrollbackSize(); // line index of screen row 0
    const bool focused = hasFocus();

    // One entry per row of the grid. It is kept between paints, since a partial paint sees only
    // some rows, and starts again when the number of rows changes.
    if (int(_blinkRows.size()) != t->rows())
        _blinkRows.assign(size_t(t->rows()), false);
    for (int r = firstRow; r <= lastRow; ++r) {
        const int lineIndex = top + r;
        if (lineIndex >= t->lineCount()) {
            _blinkRows[size_t(r)] = false;
            break;
        }
        const TerminalLine line = t->line(lineIndex);
        const int y = padTop + r * _cellHeight;
        // A line may hold fewer cells than the grid has columns, or more.
        int count = std::min<int>(int(line.cells.size()), t->columns());
        // Double-width and double-height lines: the row drawn scaled, each half of a
        // double-height line in its own row.
        const TerminalCell::LineSize size = count > 0 ? line.cells[0].lineSize() : TerminalCell::normalSize;
        const bool scaled = size != TerminalCell::normalSize;
        if (scaled) {
            // The state is restored after the cursor is drawn, so matches, selection and cursor
            // are scaled with the text.
            p.save();
            // Each cell takes two columns, so half of them fit, rounded up: 40 of 80, 41 of 81.
            count = std::min(count, (t->columns() + 1) / 2);
            p.setClipRect(QRect(0, y, viewport()->width(), _cellHeight));
            const qreal sy = size == TerminalCell::doubleWidth ? 1 : 2;
            // The bottom half starts one row higher, so its lower part falls within the clip: with
            // y 100 and a height of 20, the doubled text spans 80 to 120 and 100 to 120 shows.
            const qreal originY = size == TerminalCell::doubleHeightBottom ? y - _cellHeight : y;
            p.translate(padLeft, originY);
            p.scale(2, sy);
            // Moves the origin back after scaling, so the left padding and the row's top stay in
            // place while the rest grows from them.
            p.translate(-padLeft, -y);
        }
        // Backgrounds first, then the text over them.
        for (int c = 0; c < count; ++c) {
            const TerminalCell& cell = line.cells[size_t(c)];
            const bool reverse = cell.has(TerminalCell::reverse);
            // The default background is already there from the first fill. A reversed cell is
            // painted even so, because its background is the text colour.
            if (!reverse && cell.has(TerminalCell::defaultBackground))
                continue;
            const QRgb bg = reverse ? cell.fg : cell.bg;
            const int span = cell.width == 2 ? 2 : 1;
            p.fillRect(QRectF(padLeft + c * _cellWidth, y, span * _cellWidth, _cellHeight), QColor::fromRgb(bg));
        }
        bool rowBlinks = false;
        int c = 0;
        while (c < count) {
            const TerminalCell& first = line.cells[size_t(c)];
            // Noted before blanks are skipped, so blinking blank cells count too.
            rowBlinks = rowBlinks || first.has(TerminalCell::blink);
            if (first.ch == 0 || first.ch == U' ' || first.width == 0) {
                if (first.has(TerminalCell::underline) || first.has(TerminalCell::strike)
                    || first.has(TerminalCell::overline)) {
                    // Decorations of blank cells still show.
                } else {
                    ++c;
                    continue;
                }
            }
            const CellLook look = cellLook(first, _blinkOff);
            const qreal x = padLeft + c * _cellWidth;
            if (first.width == 1 && isBoxDrawing(first.ch)) {
                // On whole pixels, so that the lines meet the next cell's.
                const int x0 = int(std::lround(x)), x1 = int(std::lround(x + _cellWidth));
                if (look.showText)
                    drawBoxCharacter(p, QRect(x0, y, x1 - x0, _cellHeight), first.ch, look.foreground);
                ++c;
                continue;
            }
            const bool simple = first.width == 1 && first.ch < 0x2500;
            int end = c + 1;
            if (simple) {
                // The run goes on while width, colours and flags stay the same, so one font, pen
                // and set of lines serves it all. Blanks of the same style are included: a plain
                // "ls -l" is drawn as one string of five cells.
                while (end < count) {
                    const TerminalCell& next = line.cells[size_t(end)];
                    if (next.width != 1 || next.ch >= 0x2500 || next.fg != first.fg || next.bg != first.bg
                        || next.flags != first.flags || next.underlineColor != first.underlineColor)
                        break;
                    ++end;
                }
            }
            const bool bold = first.has(TerminalCell::bold);
            const bool italic = first.has(TerminalCell::italic);
            p.setFont(bold ? (italic ? _boldItalic : _bold) : (italic ? _italic : _font));
            p.setPen(look.foreground);
            if (look.showText) {
                if (simple) {
                    // Each cell's text (a letter with its combining marks) is one string.
                    QString run;
                    for (int k = c; k < end; ++k)
                        run += line.textAt(k);
                    // Monospaced glyphs, one per cell: each placed at its own cell keeps
                    // columns exact when a fallback font's advance differs a little.
                    const QFontMetricsF m(p.font());
                    // Ten cells of 8.4 make 84 pixels. Text measuring 84.3 is drawn in one call;
                    // at 84.6 each cell is placed by itself.
                    if (std::abs(m.horizontalAdvance(run) - (end - c) * _cellWidth) < 0.5)
                        p.drawText(QPointF(x, y + _ascent), run);
                    else
                        for (int k = c; k < end; ++k)
                            p.drawText(QPointF(padLeft + k * _cellWidth, y + _ascent), line.textAt(k));
                } else {
                    // Wide characters and symbols are centred in their one or two cells, as their
                    // font's metrics may differ from the grid's.
                    const int span = first.width == 2 ? 2 : 1;
                    p.drawText(QRectF(x, y, span * _cellWidth, _cellHeight), Qt::AlignCenter, line.textAt(c));
                }
                const qreal width = (end - c) * _cellWidth * (first.width == 2 ? 2 : 1);
                drawCellLines(p, QRectF(x, y, width, _cellHeight), y + _ascent, first, look.foreground, *t);
            }
            c = end;
        }
        // Search matches, the current one stronger, and the link under the pointer.
        if (!_search.matches().empty()) {
            // The colours are partly transparent, because they go over text that is already drawn.
            const std::optional<TerminalRange> current = _search.current();
            for (int col = 0; col < t->columns(); ++col) {
                const TerminalPoint at { lineIndex, col };
                if (!_search.inMatch(at))
                    continue;
                const bool isCurrent = current && current->contains(at);
                p.fillRect(QRectF(padLeft + col * _cellWidth, y, _cellWidth, _cellHeight),
                    isCurrent ? QColor(255, 150, 40, 170) : QColor(230, 200, 60, 110));
            }
        }
        if (_hoverLink && _hoverLink->range.from.line <= lineIndex && lineIndex <= _hoverLink->range.to.line) {
            const int from = _hoverLink->range.from.line == lineIndex ? _hoverLink->range.from.column : 0;
            const int to = _hoverLink->range.to.line == lineIndex ? _hoverLink->range.to.column : t->columns();
            if (to > from)
                p.fillRect(QRectF(padLeft + from * _cellWidth, y + _ascent + 2, (to - from) * _cellWidth, 1),
                    QColor::fromRgba(palette.ansi[12]));
        }
        // All the row's cells were looked at, even when the exposed area covers just part of its
        // width, so this holds for the whole row.
        _blinkRows[size_t(r)] = rowBlinks;
        // Selection over the cells.
        if (_anchor && _head) {
            for (int col = 0; col < t->columns(); ++col)
                if (_selected(lineIndex, col))
                    p.fillRect(QRectF(padLeft + col * _cellWidth, y, _cellWidth, _cellHeight),
                        QColor::fromRgba(palette.selection));
        }
        // The cursor, on the screen's cursor row, in the shape the program asked for.
        const bool cursorHidden = t->cursorBlinks() && focused && _blinkOff;
        // The cursor belongs to the screen, so it moves down the view as one scrolls back: at
        // screen row 5 and ten lines back it is on view row 15, and beyond the last row it is not
        // drawn.
        if (lineIndex - screenTop == t->cursorRow() && t->cursorVisible() && !_session->exited() && !cursorHidden) {
            // A cursor column beyond the grid is drawn in the last cell.
            const int col = std::clamp(t->cursorColumn(), 0, t->columns() - 1);
            const int span = col < count && line.cells[size_t(col)].width == 2 ? 2 : 1;
            const QRectF box(padLeft + col * _cellWidth, y, span * _cellWidth, _cellHeight);
            const QColor cursor = QColor::fromRgba(palette.cursor);
            // A tenth of the row's height, at least 2 pixels: 2 for a height of 18, 3 for 30.
            const qreal thin = std::max<qreal>(2, std::round(_cellHeight / 10.0));
            switch (t->cursorShape()) {
            case TerminalEmulator::CursorShape::underline:
                p.fillRect(QRectF(box.left(), box.bottom() - thin, box.width(), thin), cursor);
                break;
            case TerminalEmulator::CursorShape::bar:
                p.fillRect(QRectF(box.left(), box.top(), thin, box.height()), cursor);
                break;
            case TerminalEmulator::CursorShape::block:
                if (focused) {
                    p.fillRect(box, cursor);
                } else {
                    // Without the focus the block is just an outline, which shows that keys go
                    // elsewhere.
                    p.setPen(QPen(cursor, 1));
                    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
                }
                break;
            }
        }
        if (scaled)
            p.restore();
    }
    // A bell: a brief flash of the whole view.
    if (_bellTimer->isActive()) {
        QColor flash = QColor::fromRgb(palette.foreground);
        flash.setAlpha(56);
        p.fillRect(exposed, flash);
    }
    // The blink timer runs while something blinks: cells, or the focused cursor.
    const bool blinking = std::find(_blinkRows.begin(), _blinkRows.end(), true) != _blinkRows.end()
        || (t->cursorBlinks() && focused && t->cursorVisible());
    if (blinking && !_blinkTimer->isActive()) {
        _blinkTimer->start();
    } else if (!blinking && _blinkTimer->isActive()) {
        _blinkTimer->stop();
        // Back to the shown phase, so that whatever blinks next starts visible.
        _blinkOff = false;
    }
}

void TerminalView::_blink()
{
    // Only the rows with blinking cells, and the cursor's, are drawn again.
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    _blinkOff = !_blinkOff;
    QRegion rows;
    for (size_t r = 0; r < _blinkRows.size(); ++r)
        if (_blinkRows[r])
            rows += QRect(0, padTop + int(r) * _cellHeight, viewport()->width(), _cellHeight);
    if (t->cursorBlinks()) {
        // From a screen row to a view row: row 5 with 1000 lines of scrollback and a top line of
        // 990 is view row 15. A row outside the viewport is clipped by the update.
        const int cursorRow = t->cursorRow() + t->scrollbackSize() - topLine();
        rows += QRect(0, padTop + cursorRow * _cellHeight, viewport()->width(), _cellHeight);
    }
    viewport()->update(rows);
}

// Accepting the override makes Qt deliver the key as a plain KeyPress instead of running a
// shortcut. Ctrl with the backquote or tilde is not accepted here, so a window shortcut on it can
// still run.
bool TerminalView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool pageToggle
            = (key->key() == Qt::Key_QuoteLeft || key->key() == Qt::Key_AsciiTilde) && (mods & Qt::ControlModifier);
        // Every other key belongs to the program in the terminal (Ctrl+R, Ctrl+T, Ctrl+[ …).
        if (!pageToggle) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab goes to the terminal
}

// The view's own combinations are tried first: search, zoom, copy, paste and paging. What remains
// is offered to the emulator, and a key it does not take is ignored, so that a parent may handle
// it.
void TerminalView::keyPressEvent(QKeyEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrlShift = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
    if (ctrlShift && event->key() == Qt::Key_F) {
        openSearch();
        return;
    }
    if (_zoomKey(event))
        return;
    // Marks a link as soon as Ctrl goes down, without waiting for the mouse to move. Ctrl is added
    // by hand so that the mark does not depend on what the press itself reports, and the key still
    // goes on below.
    if (event->key() == Qt::Key_Control)
        _hover(viewport()->mapFromGlobal(QCursor::pos()), mods | Qt::ControlModifier);
    if (ctrlShift && event->key() == Qt::Key_C) {
        copy();
        return;
    }
    if ((ctrlShift && event->key() == Qt::Key_V) || (mods == Qt::ShiftModifier && event->key() == Qt::Key_Insert)) {
        pasteClipboard();
        return;
    }
    if (mods == Qt::ShiftModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        QScrollBar* bar = verticalScrollBar();
        // The page step is the number of rows, and the bar keeps the result within its range.
        bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * bar->pageStep());
        return;
    }
    if (t->key(event->key(), mods, event->text())) {
        // Typing drops the selection and brings the view back to the live screen.
        _anchor.reset();
        _head.reset();
        _scrollToBottom();
        return;
    }
    event->ignore();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event)
{
    // With no modifiers the position is not looked at; this just removes the link's mark.
    if (event->key() == Qt::Key_Control)
        _hover({}, Qt::NoModifier);
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event)
{
    // Takes finished text only; a composition still in progress is neither sent nor drawn here.
    if (TerminalEmulator* t = _terminal(); t && !event->commitString().isEmpty()) {
        t->typeText(event->commitString());
        _scrollToBottom();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Lets the input method place its window at the terminal's cursor.
    if (query == Qt::ImCursorRectangle) {
        if (TerminalEmulator* t = _terminal())
            return QRect(int(padLeft + t->cursorColumn() * _cellWidth), padTop + t->cursorRow() * _cellHeight,
                int(_cellWidth), _cellHeight);
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

// Gives the row and column under a position without limiting them to the grid, so a caller that
// reads a cell has to check or clamp them first.
std::pair<int, int> TerminalView::_cellAt(QPointF pos) const
{
    const int col = int((pos.x() - padLeft) / _cellWidth);
    const int row = int((pos.y() - padTop) / _cellHeight);
    return { row, col };
}

// A point between cells, for selecting. With cells 8 wide, a drag from column 0 to 11 pixels
// rounds to 1 and takes one cell; at 13 it rounds to 2 and takes both. The column may equal the
// number of columns, which is the end of the line, and a drag above or below stays on the edge
// rows.
TerminalView::Point TerminalView::_pointAt(QPointF pos) const
{
    TerminalEmulator* t = _terminal();
    const auto [row, col] = _cellAt(pos);
    const int rows = t ? t->rows() : 1;
    const int columns = t ? t->columns() : 1;
    // Halfway across a cell the selection takes it.
    const int column = std::clamp(int(std::round((pos.x() - padLeft) / _cellWidth)), 0, columns);
    (void)col;
    return { topLine() + std::clamp(row, 0, rows - 1), column };
}

namespace {
// The button's number as the emulator is given it. Zero stands for the rest, which are not
// reported.
int buttonNumber(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}
} // namespace

// Decides who gets the press: first a link with Ctrl, then a program that asked for the mouse, and
// then the view for pasting and selecting. Holding Shift keeps the mouse for the view even when
// the program wants it.
void TerminalView::mousePressEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) && _openLinkAt(event->position()))
        return;
    if (t->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier)) {
        if (const int b = buttonNumber(event->button())) {
            const auto [row, col] = _cellAt(event->position());
            t->mouseButton(row, col, b, true, event->modifiers());
            // One bit per button sent to the program, so that its release goes there too even if
            // Shift has been pressed meanwhile.
            _mouseButtons |= 1 << b;
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteClipboard(true);
        return;
    }
    // A third click soon after a double click and close to it takes the whole line. The mark is
    // used up, so a fourth click starts a new selection.
    if (event->button() == Qt::LeftButton && _doubleClicked.isValid()
        && _doubleClicked.elapsed() < QApplication::doubleClickInterval()
        && (event->position() - _doubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
        _doubleClicked.invalidate();
        _selectLine(event->position());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Equal ends select nothing, so a plain click clears the earlier selection.
        _anchor = _head = _pointAt(event->position());
        _selecting = true;
        viewport()->update();
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    _hover(event->position(), event->modifiers());
    // A drag stays with whoever got its press: held program buttons keep reporting, and a
    // selection begun with Shift goes on after Shift is let go.
    if (_mouseButtons || (t->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier) && !_selecting)) {
        const auto [row, col] = _cellAt(event->position());
        t->mouseMove(row, col, event->modifiers());
        return;
    }
    if (_selecting) {
        _head = _pointAt(event->position());
        viewport()->update();
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    // Only a press that was reported gets its release reported.
    if (const int b = buttonNumber(event->button()); b && (_mouseButtons & (1 << b))) {
        const auto [row, col] = _cellAt(event->position());
        t->mouseButton(row, col, b, false, event->modifiers());
        _mouseButtons &= ~(1 << b);
        return;
    }
    if (_selecting && event->button() == Qt::LeftButton) {
        _selecting = false;
        // A click without a drag leaves the primary selection as it was.
        if (const QString text = selectedText(); !text.isEmpty() && QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(text, QClipboard::Selection);
    }
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t || (t->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier))) {
        // Qt sends this event in place of the second press, which a program reading the mouse
        // would otherwise miss.
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Started before the word is looked for, so a triple click takes the line even over a blank.
    _doubleClicked.start();
    _doubleClickAt = event->position();
    // The word under the pointer.
    const auto [row, col] = _cellAt(event->position());
    const int lineIndex = topLine() + std::clamp(row, 0, t->rows() - 1);
    const TerminalLine line = t->line(lineIndex);
    const int n = int(line.cells.size());
    // The inner maximum keeps the clamp's bounds in order for a line with no cells, which the next
    // test then turns away.
    int from = std::clamp(col, 0, std::max(0, n - 1));
    if (n == 0 || !isWordChar(line.textAt(from)))
        return;
    int to = from;
    // Grows both ways within this one row. In "cd ~/src/app", a double click at column 5 reaches
    // back to 3 and on to 11, and the selection ends at 12, one past the last cell.
    while (from > 0 && isWordChar(line.textAt(from - 1)))
        --from;
    while (to + 1 < n && isWordChar(line.textAt(to + 1)))
        ++to;
    _anchor = Point { lineIndex, from };
    _head = Point { lineIndex, to + 1 };
    _selecting = false;
    viewport()->update();
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    // A notch is 120 eighths of a degree; high-resolution wheels send it in smaller parts,
    // which add up here. The scrollback moves a line per third of a notch, a program gets one
    // step per whole notch.
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0)
        return;
    if ((delta > 0) != (_wheelDelta > 0))
        _wheelDelta = 0; // turned the other way
    _wheelDelta += delta;
    const bool scrollback = !t->mouseReporting() && !t->altScreen();
    const int unit = scrollback ? 40 : 120;
    // In the scrollback, three parts of 15 add up to 45, which gives one line and leaves 5 for the
    // next event. A full notch of 120 gives three lines. Division rounds towards zero, so both
    // directions behave alike.
    const int steps = _wheelDelta / unit;
    _wheelDelta -= steps * unit;
    if (steps == 0)
        return;
    if (t->mouseReporting()) {
        const auto [row, col] = _cellAt(event->position());
        // Wheel steps are sent as presses of button 4 for up and 5 for down, with no release.
        for (int i = 0; i < std::abs(steps); ++i)
            t->mouseButton(row, col, steps > 0 ? 4 : 5, true, event->modifiers());
    } else if (t->altScreen()) {
        // Full-screen programs without mouse reports scroll with the arrows, three per notch.
        for (int i = 0; i < 3 * std::abs(steps); ++i)
            t->key(steps > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, QString());
    } else {
        QScrollBar* bar = verticalScrollBar();
        // Turning the wheel up gives positive steps, and older lines have lower values.
        bar->setValue(bar->value() - steps);
    }
}

void TerminalView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // A hidden view is not fitted, so it is done here, once the event loop has let the layouts
    // settle.
    QTimer::singleShot(0, this, [this] { _fitSize(); });
}

void TerminalView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The emulator is told of the focus, and the repaint changes the cursor between its focused
    // and unfocused looks.
    if (TerminalEmulator* t = _terminal())
        t->focus(true);
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (TerminalEmulator* t = _terminal())
        t->focus(false);
    viewport()->update();
}

// Puts the ends in order as _selected does, so the text copied matches the cells that are marked.
QString TerminalView::selectedText() const
{
    TerminalEmulator* t = _terminal();
    if (!t || !_anchor || !_head || *_anchor == *_head)
        return {};
    const Point a = std::min(*_anchor, *_head);
    const Point b = std::max(*_anchor, *_head);
    return t->text(a.line, a.column, b.line, b.column);
}

void TerminalView::selectAll()
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    _anchor = Point { 0, 0 };
    // One past the last column of the last line, since the end is exclusive; the scrollback is
    // included.
    _head = Point { t->lineCount() - 1, t->columns() };
    viewport()->update();
}

void TerminalView::copy()
{
    // With nothing selected, the clipboard keeps what it had.
    if (const QString text = selectedText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalView::pasteClipboard(bool primarySelection)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    // The middle button asks for the primary selection; where the platform has none, the ordinary
    // clipboard is used.
    const QString text = QApplication::clipboard()->text(
        primarySelection && QApplication::clipboard()->supportsSelection() ? QClipboard::Selection
                                                                           : QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    t->paste(text);
    // Like typing, pasting returns the view to the live screen.
    _scrollToBottom();
}

} // namespace pellara

#include "moc_terminal_view.cpp"
