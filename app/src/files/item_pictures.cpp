/*
 * Loads pictures for the rows of an entry model and caches them by key. picture() answers from the
 * cache, or starts a load and returns a null image; when the load ends, _arrived stores the result
 * and reports the waiting rows changed, so they can be painted again. _slots finds a picture by
 * key while _order ranks the keys by last use, and the two must always change together.
 */
#include "files/item_pictures.h"

#include "files/entry_model.h"
#include "files/quick_look.h"

#include "core/async.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace pellara {

namespace {

QFuture<QImage> decode(const QByteArray& bytes, int maxSide)
{
    if (bytes.isEmpty())
        return QtFuture::makeReadyFuture(QImage());
    return QtConcurrent::run([bytes, maxSide] {
        QImage image;
        if (!image.loadFromData(bytes))
            return QImage();
        // Keeps the proportions and never enlarges: with maxSide 128, a 512×256 image becomes
        // 128×64 and a 64×64 one stays as it is. A maxSide of 0 keeps the full size.
        if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
            image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    });
}

// The steps of loadItemPicture; they stop (the picture's future ends cancelled) once
// `context` is gone.
QCoro::Task<> loadPicture(FileEntry entry, bool previewsAllowed, int maxSide, QPointer<QObject> context,
    std::shared_ptr<QPromise<QImage>> promise)
{
    // The entry and context are parameters by value because these steps continue after
    // loadItemPicture has returned. The context is checked again after each wait, since it may be
    // destroyed during it.
    try {
        if (previewsAllowed && !entry.isDir) {
            const QByteArray thumbnail = co_await settled(QuickLook::thumbnail(entry));
            if (!context)
                co_return;
            const QImage image = co_await settled(decode(thumbnail, maxSide));
            if (!context)
                co_return;
            // A missing thumbnail and one that cannot be decoded both give a null image here and
            // lead on to the icon.
            if (!image.isNull()) {
                promise->addResult(image);
                promise->finish();
                co_return;
            }
        }
        const QByteArray icon = co_await settled(QuickLook::icon(entry));
        if (!context)
            co_return;
        const QImage image = co_await settled(decode(icon, maxSide));
        if (!context)
            co_return;
        // Even a null image is delivered as a result, so the cache can mark the item as loaded and
        // not ask again.
        promise->addResult(image);
        promise->finish();
    } catch (const CanceledError&) {
        // the caches were cleared meanwhile: no picture
    }
}

} // namespace

QFuture<QImage> loadItemPicture(const FileEntry& entry, bool previewsAllowed, int maxSide, QObject* context)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    // Taken before the promise is moved into the coroutine. If the coroutine stops early, the last
    // reference goes and QPromise cancels this future.
    QFuture<QImage> future = promise->future();
    detach(loadPicture(entry, previewsAllowed, maxSide, context, std::move(promise)));
    return future;
}

ItemPictures::ItemPictures(EntryModel& model, int side, bool previewsAllowed, QObject* parent)
    : QObject(parent)
    , _model(model)
    , _maxSide(side * 2)
    , _previewsAllowed(previewsAllowed)
{
}

QString ItemPictures::keyOf(const FileEntry& entry) const
{
    // The prefixes keep thumbnail and icon keys apart in one table. A file that falls back to its
    // icon still keeps it under its thumbnail key.
    if (_previewsAllowed && !entry.isDir)
        return QStringLiteral("t|") + QuickLook::thumbnailKey(entry);
    return QStringLiteral("i|") + QuickLook::iconKey(entry);
}

QImage ItemPictures::picture(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != &_model || index.row() >= _model.rowCount())
        return {};
    const FileEntry& entry = _model.at(index.row());
    const QString key = keyOf(entry);
    if (auto it = _slots.find(key); it != _slots.end()) {
        const std::shared_ptr<Slot>& slot = *it;
        // splice moves the node without invalidating its iterator, so slot->position stays usable.
        _order.splice(_order.end(), _order, slot->position);
        // A row can be painted repeatedly while its picture loads, but waits only once; rows
        // sharing a key share this one load.
        if (!slot->ready && !slot->waiting.contains(index))
            slot->waiting.append(index);
        return slot->image;
    }
    // Making room before the insert keeps the cache within the limit: at 400 slots, a new key
    // first pushes out the least recently drawn one.
    if (int(_slots.size()) >= limit) {
        _slots.remove(_order.front());
        _order.pop_front();
    }
    auto slot = std::make_shared<Slot>();
    _order.push_back(key);
    slot->position = std::prev(_order.end());
    slot->waiting.append(index);
    _slots.insert(key, slot);
    whenFinished(loadItemPicture(entry, _previewsAllowed, _maxSide, this), this,
        [this, key, slot](const QFuture<QImage>& loaded) {
            // A cancelled load ends without a result, and result() must not be called then.
            if (loaded.resultCount() > 0)
                _arrived(key, slot, loaded.result());
        });
    return {};
}

void ItemPictures::_arrived(const QString& key, const std::shared_ptr<Slot>& slot, const QImage& image)
{
    slot->ready = true;
    slot->image = image;
    const QList<QPersistentModelIndex> waiting = std::exchange(slot->waiting, {});
    // The key may also have been dropped and asked for again; the newer slot then has its own load
    // and its own waiting rows.
    if (_slots.value(key) != slot)
        return; // dropped from the cache meanwhile
    for (const QPersistentModelIndex& index : waiting) {
        // A reset (another folder) invalidates the index; moved rows keep theirs.
        if (!index.isValid() || index.row() >= _model.rowCount() || keyOf(_model.at(index.row())) != key)
            continue;
        _model.pictureChanged(index.row());
    }
}

} // namespace pellara

#include "moc_item_pictures.cpp"
