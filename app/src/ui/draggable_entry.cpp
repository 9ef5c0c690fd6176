/*
 * Turns a view's items into drag sources and its folders into drop targets by filtering the events
 * of the view's viewport. A left press over an entry is remembered, and a far enough move queues
 * `_startDrag`, which packs the paths into mime data and runs the platform's drag loop. On the
 * receiving side, hover and drop events unpack the same format, look up the entry under the
 * pointer through the hooks and test it with `accepts`. The outline follows that answer, and a
 * good drop ends in the `dropped` signal; moving the files is left to whoever listens.
 */
#include "ui/draggable_entry.h"

#include "core/item_count.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellara {

namespace {

// The accent outline drawn over a folder item while a payload it accepts hovers on it.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent)
        : QWidget(parent)
    {
        // The outline lies over the viewport, so it must let the pointer through or it would cover
        // the item it marks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& s = Theme::instance().scheme();
        QColor fill = s.primary;
        fill.setAlphaF(0.10);
        // Inset by 1 because the 2-pixel pen is centred on the path: half of it falls outside the
        // rectangle and would be clipped.
        p.setBrush(fill);
        p.setPen(QPen(s.primary, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

} // namespace

// The view becomes the parent and so owns this object. The filter sits on the viewport because a
// scroll area's mouse and drag events arrive there, and the outline is its child so that
// rectangles from `entryAt` can be used unconverted.
DraggableEntry::DraggableEntry(QAbstractItemView* view, DragHooks hooks)
    : QObject(view)
    , _viewport(view->viewport())
    , _hooks(std::move(hooks))
    , _outline(new DropOutline(view->viewport()))
{
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

QString DraggableEntry::dragLabel(const QStringList& paths)
{
    return paths.size() == 1 ? QFileInfo(paths.first()).fileName() : itemCount(paths.size());
}

QPixmap DraggableEntry::dragPixmap(const QStringList& paths)
{
    const ColorScheme& s = Theme::instance().scheme();
    QFont font = QApplication::font();
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(dragLabel(paths), Qt::ElideMiddle, 260);
    // The margins are 14 at each side and 7 above and below: a text 100 wide and 18 high gives 128
    // x 32. At a ratio of 2 the pixmap holds 256 x 64 pixels, while the painting below still uses
    // 128 x 32.
    const QSize size(metrics.horizontalAdvance(text) + 28, metrics.height() + 14);
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), size.height() / 2.0, size.height() / 2.0);
    p.setPen(s.onPrimary);
    p.setFont(font);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

// Joins the paths with a NUL, which a file path cannot contain, so names with spaces or line
// breaks survive the round trip through `pathsOf`. The caller owns the result.
QMimeData* DraggableEntry::payloadData(const QStringList& paths)
{
    auto* data = new QMimeData;
    data->setData(mimeType, paths.join(QChar(0)).toUtf8());
    return data;
}

// Gives nullopt for null data, a foreign format or an empty list, so a caller holding a value can
// rely on at least one path.
std::optional<QStringList> DraggableEntry::pathsOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(mimeType))
        return std::nullopt;
    const QStringList paths = QString::fromUtf8(data->data(mimeType)).split(QChar(0), Qt::SkipEmptyParts);
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

// The comparison is by exact path text: a payload of /a and /b is refused by folder /a and
// accepted by folder /c.
bool DraggableEntry::accepts(const QStringList& paths, const FileEntry& target)
{
    return target.isDir && !paths.contains(target.path);
}

void DraggableEntry::_hover(const std::optional<QRect>& rect)
{
    if (!rect) {
        _outline->hide();
        return;
    }
    _outline->setGeometry(rect->adjusted(1, 1, -1, -1));
    _outline->show();
    // Raised above its sibling widgets in the viewport, which could otherwise hide it.
    _outline->raise();
    _outline->update();
}

void DraggableEntry::_startDrag(const FileEntry& entry)
{
    // The button may have come up in the turn since the move.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // Without a payload hook the drag carries just the pressed entry.
    const QStringList paths = _hooks.payload ? _hooks.payload(entry) : QStringList { entry.path };
    // Emitted before `exec`, which blocks until the drag is over.
    Q_EMIT dragStarting(paths);
    auto* drag = new QDrag(this); // Qt deletes it once the drag is over
    drag->setMimeData(payloadData(paths));
    drag->setPixmap(dragPixmap(paths));
    // A negative hot spot puts the label's corner 12 pixels right of and below the pointer,
    // leaving the item underneath visible.
    drag->setHotSpot(QPoint(-12, -12));
    // The platform's drag loop: the drop reaches the target's filter (and `dropped`) inside
    // it; nothing here runs after it.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool DraggableEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _viewport)
        return QObject::eventFilter(watched, event);
    // Shared by hover and drop, so the folder that shows the outline is judged by the same rule as
    // the one that receives the payload.
    auto targetAt = [this](const QMimeData* data,
                        QPoint pos) -> std::optional<std::pair<QStringList, std::pair<FileEntry, QRect>>> {
        const std::optional<QStringList> paths = pathsOf(data);
        if (!paths || !_hooks.entryAt)
            return std::nullopt;
        const auto hit = _hooks.entryAt(pos);
        if (!hit || !accepts(*paths, hit->first))
            return std::nullopt;
        return std::pair { *paths, *hit };
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Cleared first, so a press with another button or on empty space leaves no earlier entry
        // to drag. `_pressAt` and `_pressed` are set and reset together, which the move branch
        // relies on when it dereferences `_pressed`.
        _pressAt.reset();
        _pressed.reset();
        if (e->button() == Qt::LeftButton && _hooks.entryAt)
            if (const auto hit = _hooks.entryAt(e->position().toPoint())) {
                _pressAt = e->position().toPoint();
                _pressed = hit->first;
            }
        break; // the view handles the click as before
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: with a start distance of 10, a move by (6, 5)
        // counts 11 and starts a drag.
        if (_pressAt && (e->buttons() & Qt::LeftButton)
            && (e->position().toPoint() - *_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Copied before the reset, since the queued call runs later. Resetting now keeps
            // further moves from queueing a second drag, and `this` as the context drops the call
            // if the object is destroyed first.
            const FileEntry entry = *_pressed;
            _pressAt.reset();
            _pressed.reset();
            QMetaObject::invokeMethod(
                this, [this, entry] { _startDrag(entry); }, Qt::QueuedConnection);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        _pressAt.reset();
        _pressed.reset();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Valid for both cases, as QDragEnterEvent derives from QDragMoveEvent.
        auto* e = static_cast<QDragMoveEvent*>(event);
        const auto target = targetAt(e->mimeData(), e->position().toPoint());
        if (target) {
            e->setDropAction(Qt::MoveAction);
            // The rectangle tells Qt that the answer holds across this item, so it may skip
            // further move events inside it.
            e->accept(target->second.second);
        } else if (event->type() == QEvent::DragEnter && pathsOf(e->mimeData())) {
            e->acceptProposedAction(); // so that moves over the other items are reported
        } else {
            e->ignore();
        }
        _hover(target ? std::optional(target->second.second) : std::nullopt);
        // Consumed even when refused, so the view's own drag handling does not change the answer.
        return true;
    }
    case QEvent::DragLeave:
        _hover(std::nullopt);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop is not followed by a leave event, so the outline has to be hidden here.
        _hover(std::nullopt);
        if (const auto target = targetAt(e->mimeData(), e->position().toPoint())) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
            Q_EMIT dropped(target->first, target->second.first);
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellara

#include "moc_draggable_entry.cpp"
