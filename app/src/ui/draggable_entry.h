#pragma once
// Items of a file view as drag sources and folder items as drop targets. The payload is a
// list of paths; a small label with the name or the count follows the pointer, and a folder
// that would accept the hovering payload shows an accent outline. A drag starts on the turn
// after the pointer moved far enough (never inside an event filter) and ends by signal.

#include "core/file_entry.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractItemView;
class QMimeData;
class QPixmap;

namespace pellara {

struct DragHooks {
    // The entry under a viewport position and its rectangle there.
    std::function<std::optional<std::pair<FileEntry, QRect>>(QPoint)> entryAt;
    // What dragging this entry carries.
    std::function<QStringList(const FileEntry&)> payload;
};

class DraggableEntry : public QObject {
    Q_OBJECT
public:
    static inline const QString mimeType = QStringLiteral("application/x-pellara-paths");

    DraggableEntry(QAbstractItemView* view, DragHooks hooks);

    // The label's text: the item's name for one path, else the count followed by " itens".
    static QString dragLabel(const QStringList& paths);
    static QPixmap dragPixmap(const QStringList& paths);
    static QMimeData* payloadData(const QStringList& paths);
    static std::optional<QStringList> pathsOf(const QMimeData* data);
    // A folder accepts a payload that does not hold its own path.
    static bool accepts(const QStringList& paths, const FileEntry& target);

    // The outline shown over the folder under an acceptable payload (tests, screenshots).
    QWidget* outline() const { return _outline; }

Q_SIGNALS:
    // A drag of this view's items is about to start (tests).
    void dragStarting(const QStringList& paths);
    // A payload was let go on a folder that accepts it.
    void dropped(const QStringList& paths, const FileEntry& target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _hover(const std::optional<QRect>& rect);
    void _startDrag(const FileEntry& entry);

    // Compared without calling into the view: events still arrive while it is being destroyed.
    QObject* _viewport;
    DragHooks _hooks;
    QWidget* _outline;
    std::optional<QPoint> _pressAt;
    std::optional<FileEntry> _pressed;
};

} // namespace pellara
