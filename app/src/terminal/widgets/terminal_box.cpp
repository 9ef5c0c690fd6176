/*
 * Frames a terminal view with a margin, a rounded border and a drop target, and keeps such boxes
 * alive while the surrounding layout is rebuilt. TerminalBox stacks the view, an overlay that
 * paints the frame and a badge shown during drags; options flow through setOptions, which lays out
 * the children and repaints the frame. Dropped files go from the drag events through dropPaths to
 * the session, and refused names come back as a message. TerminalBoxes hands out boxes by id:
 * callers take the ones they need, then dropUntaken deletes the others and shows those that stay.
 */
#include "terminal/widgets/terminal_box.h"

#include "terminal/terminal_session.h"
#include "terminal/widgets/terminal_view.h"
#include "ui/draggable_entry.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pellara {

namespace {

constexpr qreal radius = 9;

// Paints the parent's surface outside the rounded frame and the frame's border.
class BoxOverlay : public QWidget {
public:
    BoxOverlay(TerminalBox* box)
        : QWidget(box)
        , _box(box)
    {
        // The overlay covers the whole view, so mouse events must pass through it, and without a
        // background of its own the terminal stays visible beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    bool highlighted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath outside;
        outside.addRect(r);
        QPainterPath inside;
        inside.addRoundedRect(r, radius, radius);
        // Only the corners lie between the rectangle and the rounded shape; painting them hides
        // the view's square corners.
        p.fillPath(outside - inside, s.surfaceContainerLow);
        QColor border = s.primary;
        qreal width = 1;
        // Hovering drags take precedence over the highlight.
        if (_box->dragHovering()) {
            width = 2;
        } else if (highlighted) {
            width = 1.5;
            border.setAlphaF(0.85);
        } else {
            border.setAlphaF(0.40);
        }
        p.setPen(QPen(border, width));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving in by half its width keeps the whole stroke
        // inside. At width 2 the inset is 1 and the radius 8, which keeps the outer edge on the
        // rounded shape.
        const qreal inset = width / 2;
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

private:
    TerminalBox* _box;
};

class DropBadge : public QWidget {
public:
    explicit DropBadge(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // Room for the text plus 32 pixels before it, where the icon sits, and 12 after it.
        setFixedSize(QFontMetrics(f).horizontalAdvance(text) + 44, 28);
    }
    static inline const QString text = QStringLiteral("Solte para colar no terminal");

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        paintMaterialIcon(p, QRectF(10, 0, 16, height()), QStringLiteral("content_paste"), s.onPrimary, 16);
        p.setPen(s.onPrimary);
        p.drawText(QRectF(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

} // namespace

TerminalBox::TerminalBox(TerminalSession* session, TerminalBoxOptions options, QWidget* parent)
    : QWidget(parent)
    , _session(session)
    , _options(std::move(options))
{
    setAcceptDrops(true);
    // Promises Qt that paintEvent covers every pixel, which it does by filling the whole rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _view = new TerminalView(session, this);
    _view->viewport()->installEventFilter(this);
    _overlay = new BoxOverlay(this);
    _badge = new DropBadge(this);
    _badge->hide();
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        update();
        _overlay->update();
    });
    // Comes last because it uses the overlay and, through _layout, the view and the badge.
    setOptions(_options);
}

void TerminalBox::setOptions(TerminalBoxOptions options)
{
    _options = std::move(options);
    static_cast<BoxOverlay*>(_overlay)->highlighted = _options.highlighted;
    _layout();
    _overlay->update();
}

void TerminalBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus waits for the event loop, after the current show handling. By then the view may be
    // gone or hidden again, hence the guarded pointer and the visibility check.
    if (_options.autofocus) {
        QPointer<TerminalView> view = _view;
        QTimer::singleShot(0, this, [view] {
            if (view && view->isVisible())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
}

void TerminalBox::_layout()
{
    const QRect inner = rect().adjusted(_options.margin, _options.margin, -_options.margin, -_options.margin);
    // One pixel further in than the overlay, leaving a ring for the border.
    _view->setGeometry(inner.adjusted(1, 1, -1, -1));
    _overlay->setGeometry(inner);
    // Stacking order matters: the overlay goes above the view, then the badge above the overlay.
    _overlay->raise();
    _badge->move(inner.right() - _badge->width() - 10, inner.top() + 10);
    _badge->raise();
}

void TerminalBox::resizeEvent(QResizeEvent*)
{
    _layout();
}

void TerminalBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::instance().scheme().surfaceContainerLow);
    const QRect inner = rect().adjusted(_options.margin, _options.margin, -_options.margin, -_options.margin);
    p.fillRect(inner, Qt::black);
}

bool TerminalBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view->viewport() && event->type() == QEvent::MouseButtonPress && _options.onPress) {
        // Runs after the press reached the terminal, which may be rebuilt by the action.
        QTimer::singleShot(0, this, [this] {
            // Checked again because setOptions may have replaced the callback in the meantime.
            // With the box as context, the call is dropped if the box is destroyed first.
            if (_options.onPress)
                _options.onPress();
        });
    }
    // The press is only observed, not consumed, so the terminal still handles it.
    return QWidget::eventFilter(watched, event);
}

void TerminalBox::_setDragging(bool on)
{
    _dragging = on;
    _badge->setVisible(on);
    _overlay->update();
}

void TerminalBox::dragEnterEvent(QDragEnterEvent* event)
{
    // URLs are not sorted here; dropEvent keeps only those that name local files.
    if (DraggableEntry::pathsOf(event->mimeData()) || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        _setDragging(true);
    }
}

void TerminalBox::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void TerminalBox::dragLeaveEvent(QDragLeaveEvent*)
{
    _setDragging(false);
}

void TerminalBox::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the badge and border are reset here too.
    _setDragging(false);
    QStringList paths;
    // The application's own entries win over URLs when the data carries both.
    if (const auto own = DraggableEntry::pathsOf(event->mimeData())) {
        paths = *own;
    } else {
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    dropPaths(paths);
    _view->setFocus(Qt::OtherFocusReason);
}

void TerminalBox::dropPaths(const QStringList& paths)
{
    if (!_session)
        return;
    // The session returns the paths it did not insert; the others are already in the terminal, so
    // only the refused ones are reported.
    const QStringList refused = _session->insertPaths(paths);
    // A single refusal is named by its last path component. simplified() turns line breaks and
    // tabs into spaces, so "a", newline, "b" shows as "a b" on one line.
    if (refused.size() == 1)
        MessageBar::instance().show(
            QStringLiteral("\"%1\" tem caracteres de controle no nome e não foi colado no terminal.")
                .arg(refused.first().section(QLatin1Char('/'), -1).simplified()));
    else if (refused.size() > 1)
        MessageBar::instance().show(
            QStringLiteral("%1 itens têm caracteres de controle no nome e não foram colados no terminal.")
                .arg(refused.size()));
}

TerminalBox* TerminalBoxes::take(int id, TerminalSession* session, const TerminalBoxOptions& options, QWidget* parent)
{
    // A guarded pointer, since a box can also be destroyed along with its parent; the entry then
    // reads as null and a new box is made.
    QPointer<TerminalBox> box = _boxes.value(id);
    if (!box || box->session() != session) {
        delete box;
        box = new TerminalBox(session, options, parent);
        _boxes.insert(id, box);
    } else {
        // Changing the parent hides a widget in Qt, so a reused box stays invisible until
        // dropUntaken shows it.
        box->setParent(parent);
        box->setOptions(options);
    }
    _taken.insert(id);
    return box;
}

void TerminalBoxes::dropUntaken()
{
    for (auto it = _boxes.begin(); it != _boxes.end();) {
        // Also clears entries whose box is already gone; deleting null does nothing, and erase
        // returns the next entry, so the loop advances itself only for boxes it keeps.
        if (!_taken.contains(it.key()) || !it.value()) {
            delete it.value();
            it = _boxes.erase(it);
        } else {
            it.value()->show();
            ++it;
        }
    }
}

} // namespace pellara

#include "moc_terminal_box.cpp"
