#include "terminal/widgets/terminal_view.h"

#include "terminal/terminal_emulator.h"
#include "terminal/terminal_session.h"
#include "ui/accessible_control.h"

#include <QApplication>
#include <QClipboard>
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

QFont terminalFont()
{
    QFont f;
    f.setFamilies({ QStringLiteral("Menlo"), QStringLiteral("Monaco"), QStringLiteral("Consolas"),
        QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"), QStringLiteral("Noto Sans Mono CJK SC"),
        QStringLiteral("Noto Sans Mono CJK TC"), QStringLiteral("Noto Sans Mono CJK KR"),
        QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans Mono CJK HK"),
        QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans Symbols"), QStringLiteral("monospace"),
        QStringLiteral("sans-serif") });
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(12.5);
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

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
    connect(_bar, &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _syncOverlay(); });
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setAccessibleControl(this, { QAccessible::Terminal, {}, {}, {} });
    setAccessibleName(QStringLiteral("Terminal"));

    _font = terminalFont();
    _bold = _font;
    _bold.setBold(true);
    _italic = _font;
    _italic.setItalic(true);
    _boldItalic = _bold;
    _boldItalic.setItalic(true);
    const QFontMetricsF metrics(_font);
    _cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    _cellHeight = std::max(int(std::ceil(metrics.height())), int(std::ceil(QFontInfo(_font).pixelSize() * 1.2)));
    _ascent = int(std::round((_cellHeight - metrics.height()) / 2 + metrics.ascent()));

    _frameTimer.setSingleShot(true);
    connect(&_frameTimer, &QTimer::timeout, this, [this] { _frame(false); });
    if (TerminalEmulator* t = _terminal())
        connect(t, &TerminalEmulator::changed, this, &TerminalView::_onChanged);
    _updateScrollBar();
    _scrollToBottom();
}

TerminalEmulator* TerminalView::_terminal() const
{
    return _session ? &_session->terminal() : nullptr;
}

int TerminalView::topLine() const
{
    return verticalScrollBar()->value();
}

void TerminalView::_onChanged(const TerminalEmulator::Damage& d)
{
    if (!_terminal())
        return;
    if (d.scrolled > 0 || !_stickToBottom)
        _fullRepaint = true;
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
    const qint64 since = _lastFrame.isValid() ? _lastFrame.elapsed() : frameInterval;
    if (since >= frameInterval) {
        _frame(true);
        return;
    }
    _frameTimer.start(int(frameInterval - since));
}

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
        const QRect rows(0, y, viewport()->width(), (_dirtyLast - _dirtyFirst) * _cellHeight);
        // A few rows after a quiet spell (an echoed key) are painted right away.
        if (now && isVisible())
            viewport()->repaint(rows);
        else
            viewport()->update(rows);
    }
    _fullRepaint = false;
    _dirtyFirst = _dirtyLast = 0;
}

void TerminalView::_updateScrollBar()
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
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
    _bar->setVisible(t && own->maximum() > 0 && !t->altScreen());
}

void TerminalView::_scrollToBottom()
{
    QScrollBar* bar = verticalScrollBar();
    if (bar->value() != bar->maximum()) {
        const QSignalBlocker block(bar);
        bar->setValue(bar->maximum());
        viewport()->update();
        _syncOverlay();
    }
    _stickToBottom = true;
}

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
    _fitPending = true;
    QTimer::singleShot(0, this, [this] {
        _fitPending = false;
        _fitSize();
    });
}

void TerminalView::_fitSize()
{
    TerminalEmulator* t = _terminal();
    if (!t || !isVisible())
        return;
    const int columns = std::max(2, int((viewport()->width() - 2 * padLeft) / _cellWidth));
    const int rows = std::max(1, (viewport()->height() - 2 * padTop) / _cellHeight);
    t->resize(columns, rows);
    _updateScrollBar();
    if (_stickToBottom)
        _scrollToBottom();
    viewport()->update();
}

bool TerminalView::_selected(int line, int column) const
{
    if (!_anchor || !_head || *_anchor == *_head)
        return false;
    const Point a = std::min(*_anchor, *_head);
    const Point b = std::max(*_anchor, *_head);
    const Point p { line, column };
    return a <= p && p < b;
}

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
    const int firstRow = std::max(0, (exposed.top() - padTop) / _cellHeight);
    const int lastRow = std::min(t->rows() - 1, (exposed.bottom() - padTop) / _cellHeight);
    const int screenTop = t->scrollbackSize(); // line index of screen row 0
    const bool focused = hasFocus();

    for (int r = firstRow; r <= lastRow; ++r) {
        const int lineIndex = top + r;
        if (lineIndex >= t->lineCount())
            break;
        const TerminalLine line = t->line(lineIndex);
        const int y = padTop + r * _cellHeight;
        const int count = std::min<int>(int(line.cells.size()), t->columns());
        // Backgrounds first, then the text over them.
        for (int c = 0; c < count; ++c) {
            const TerminalCell& cell = line.cells[size_t(c)];
            const bool reverse = cell.has(TerminalCell::reverse);
            if (!reverse && cell.has(TerminalCell::defaultBackground))
                continue;
            const QRgb bg = reverse ? cell.fg : cell.bg;
            const int span = cell.width == 2 ? 2 : 1;
            p.fillRect(QRectF(padLeft + c * _cellWidth, y, span * _cellWidth, _cellHeight), QColor::fromRgb(bg));
        }
        int c = 0;
        while (c < count) {
            const TerminalCell& first = line.cells[size_t(c)];
            if (first.ch == 0 || first.ch == U' ' || first.width == 0) {
                if (first.has(TerminalCell::underline) || first.has(TerminalCell::strike)) {
                    // Decorations of blank cells still show.
                } else {
                    ++c;
                    continue;
                }
            }
            const bool simple = first.width == 1 && first.ch < 0x2500;
            int end = c + 1;
            QString run = line.textAt(c);
            if (simple) {
                while (end < count) {
                    const TerminalCell& next = line.cells[size_t(end)];
                    if (next.width != 1 || next.ch >= 0x2500 || next.fg != first.fg || next.bg != first.bg
                        || next.flags != first.flags)
                        break;
                    run += line.textAt(end);
                    ++end;
                }
            }
            const bool reverse = first.has(TerminalCell::reverse);
            const QColor fg = QColor::fromRgb(reverse ? first.bg : first.fg);
            const bool bold = first.has(TerminalCell::bold);
            const bool italic = first.has(TerminalCell::italic);
            p.setFont(bold ? (italic ? _boldItalic : _bold) : (italic ? _italic : _font));
            p.setPen(fg);
            const qreal x = padLeft + c * _cellWidth;
            if (simple) {
                // Monospaced glyphs, one per cell: each placed at its own cell keeps columns exact
                // even when a fallback font's advance differs a little.
                const QFontMetricsF m(p.font());
                if (std::abs(m.horizontalAdvance(run) - run.size() * _cellWidth) < 0.5)
                    p.drawText(QPointF(x, y + _ascent), run);
                else
                    for (int k = 0; k < run.size(); ++k)
                        p.drawText(QPointF(x + k * _cellWidth, y + _ascent), run.at(k));
            } else {
                const int span = first.width == 2 ? 2 : 1;
                p.drawText(QRectF(x, y, span * _cellWidth, _cellHeight), Qt::AlignCenter, run);
            }
            const qreal width = (end - c) * _cellWidth * (first.width == 2 ? 2 : 1);
            if (first.has(TerminalCell::underline))
                p.fillRect(QRectF(x, y + _ascent + 2, width, 1), fg);
            if (first.has(TerminalCell::strike))
                p.fillRect(QRectF(x, y + _cellHeight / 2.0, width, 1), fg);
            c = end;
        }
        // Selection over the cells.
        if (_anchor && _head) {
            for (int col = 0; col < t->columns(); ++col)
                if (_selected(lineIndex, col))
                    p.fillRect(QRectF(padLeft + col * _cellWidth, y, _cellWidth, _cellHeight),
                        QColor::fromRgba(palette.selection));
        }
        // The cursor, on the screen's cursor row.
        if (lineIndex - screenTop == t->cursorRow() && t->cursorVisible() && !_session->exited()) {
            const int col = std::clamp(t->cursorColumn(), 0, t->columns() - 1);
            const int span = col < count && line.cells[size_t(col)].width == 2 ? 2 : 1;
            const QRectF box(padLeft + col * _cellWidth, y, span * _cellWidth, _cellHeight);
            const QColor cursor = QColor::fromRgba(palette.cursor);
            if (focused)
                p.fillRect(box, cursor);
            else {
                p.setPen(QPen(cursor, 1));
                p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
    }
}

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

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrlShift = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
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
        bar->setValue(bar->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * bar->pageStep());
        return;
    }
    if (t->key(event->key(), mods, event->text())) {
        _anchor.reset();
        _head.reset();
        _scrollToBottom();
        return;
    }
    event->ignore();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* event)
{
    if (TerminalEmulator* t = _terminal(); t && !event->commitString().isEmpty()) {
        t->typeText(event->commitString());
        _scrollToBottom();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle) {
        if (TerminalEmulator* t = _terminal())
            return QRect(int(padLeft + t->cursorColumn() * _cellWidth), padTop + t->cursorRow() * _cellHeight,
                int(_cellWidth), _cellHeight);
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

std::pair<int, int> TerminalView::_cellAt(QPointF pos) const
{
    const int col = int((pos.x() - padLeft) / _cellWidth);
    const int row = int((pos.y() - padTop) / _cellHeight);
    return { row, col };
}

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

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    setFocus(Qt::MouseFocusReason);
    if (t->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier)) {
        if (const int b = buttonNumber(event->button())) {
            const auto [row, col] = _cellAt(event->position());
            t->mouseButton(row, col, b, true, event->modifiers());
            _mouseButtons |= 1 << b;
        }
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        pasteClipboard(true);
        return;
    }
    if (event->button() == Qt::LeftButton) {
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
    if (const int b = buttonNumber(event->button()); b && (_mouseButtons & (1 << b))) {
        const auto [row, col] = _cellAt(event->position());
        t->mouseButton(row, col, b, false, event->modifiers());
        _mouseButtons &= ~(1 << b);
        return;
    }
    if (_selecting && event->button() == Qt::LeftButton) {
        _selecting = false;
        if (const QString text = selectedText(); !text.isEmpty() && QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(text, QClipboard::Selection);
    }
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    TerminalEmulator* t = _terminal();
    if (!t || (t->mouseReporting() && !(event->modifiers() & Qt::ShiftModifier))) {
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer.
    const auto [row, col] = _cellAt(event->position());
    const int lineIndex = topLine() + std::clamp(row, 0, t->rows() - 1);
    const TerminalLine line = t->line(lineIndex);
    const int n = int(line.cells.size());
    int from = std::clamp(col, 0, std::max(0, n - 1));
    if (n == 0 || !isWordChar(line.textAt(from)))
        return;
    int to = from;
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
    const int steps = event->angleDelta().y() / 40; // three lines per notch
    if (steps == 0)
        return;
    if (t->mouseReporting()) {
        const auto [row, col] = _cellAt(event->position());
        for (int i = 0; i < std::abs(steps) / 3 + 1; ++i)
            t->mouseButton(row, col, steps > 0 ? 4 : 5, true, event->modifiers());
    } else if (t->altScreen()) {
        // Full-screen programs without mouse reports scroll with the arrows.
        for (int i = 0; i < std::abs(steps); ++i)
            t->key(steps > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, QString());
    } else {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() - steps);
    }
    event->accept();
}

void TerminalView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    QTimer::singleShot(0, this, [this] { _fitSize(); });
}

void TerminalView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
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
    _head = Point { t->lineCount() - 1, t->columns() };
    viewport()->update();
}

void TerminalView::copy()
{
    if (const QString text = selectedText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalView::pasteClipboard(bool primarySelection)
{
    TerminalEmulator* t = _terminal();
    if (!t)
        return;
    const QString text = QApplication::clipboard()->text(
        primarySelection && QApplication::clipboard()->supportsSelection() ? QClipboard::Selection
                                                                           : QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    t->paste(text);
    _scrollToBottom();
}

} // namespace pellara

#include "moc_terminal_view.cpp"
