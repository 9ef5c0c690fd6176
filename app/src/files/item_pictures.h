#pragma once
// The pictures of a file view's items, fetched only for rows that are painted. The delegate
// asks for a row's picture while painting it; the first ask starts the request through
// QuickLook's caches, and when it ends just that row is reported changed. Pictures are kept
// under the item's own cache key, so one that arrives after the rows changed can only be
// drawn for the item it belongs to. UI thread only.

#include "core/file_entry.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPersistentModelIndex>
#include <list>
#include <memory>

namespace pellara {

class EntryModel;

// An item's picture: its thumbnail first where previews are allowed (files only), then the
// system icon of its kind; decoded off the UI thread and, with `maxSide` > 0, reduced to fit
// that many pixels. A null image means none could be shown (draw the kind icon). The steps
// run on `context`'s thread; nothing arrives once it is gone.
QFuture<QImage> loadItemPicture(const FileEntry& entry, bool previewsAllowed, int maxSide, QObject* context);

class ItemPictures : public QObject {
    Q_OBJECT
public:
    // At most this many items' pictures are held, least recently drawn first out.
    static constexpr int limit = 400;

    // `side`: the drawn size in points; pictures are kept at twice that for sharp screens.
    ItemPictures(EntryModel& model, int side, bool previewsAllowed, QObject* parent = nullptr);

    // The picture of the entry at `index`, null while it loads or when it has none.
    QImage picture(const QModelIndex& index);
    // Where the entry's picture is kept: items of one kind share their icon.
    QString keyOf(const FileEntry& entry) const;

private:
    struct Slot {
        bool ready = false;
        QImage image;
        QList<QPersistentModelIndex> waiting; // rows painted while it loaded
        std::list<QString>::iterator position;
    };
    void _arrived(const QString& key, const std::shared_ptr<Slot>& slot, const QImage& image);

    EntryModel& _model;
    int _maxSide;
    bool _previewsAllowed;
    std::list<QString> _order; // least recently drawn first
    QHash<QString, std::shared_ptr<Slot>> _slots;
};

} // namespace pellara
