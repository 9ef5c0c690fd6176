/*
 * Answers icon and thumbnail requests through two caches and works out what a preview opens on. A
 * request turns the entry into a key; on a miss the cache registers a pending picture before it
 * calls the system layer, so later requests for that key join the running call. When the call
 * ends, its bytes are stored and the waiting futures are completed. Both caches are function-local
 * statics, so their contents outlast any single caller.
 */
#include "files/quick_look.h"

#include "platform/system_layer.h"

#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <list>
#include <memory>
#include <optional>

namespace pellara {

namespace {

// One request's picture, shared by everyone who asks for its key. A QFuture takes only one
// continuation, so each caller gets a future of its own, completed when the request ends.
struct SharedPicture {
    // Unset while the host call runs. An empty byte array counts as a finished result, not as a
    // pending one.
    std::optional<QByteArray> result;
    QList<std::shared_ptr<QPromise<QByteArray>>> waiting;

    QFuture<QByteArray> future()
    {
        if (result)
            return QtFuture::makeReadyFuture(*result);
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        waiting << promise;
        return promise->future();
    }
};

// Insertion-ordered map from key to a pending picture. `touchOnHit` makes it least
// recently used; otherwise it is first in, first out.
class PictureCache {
public:
    PictureCache(int limit, bool touchOnHit)
        : _limit(limit)
        , _touchOnHit(touchOnHit)
    {
    }

    template <typename Fetch> QFuture<QByteArray> get(const QString& key, Fetch fetch)
    {
        if (auto it = _entries.find(key); it != _entries.end()) {
            // Moving the node to the back marks the key as newest. splice keeps list iterators
            // valid, so the position stored in the entry still points at its key.
            if (_touchOnHit)
                _order.splice(_order.end(), _order, it->position);
            return it->picture->future();
        }
        // A full cache drops its front key first: with a limit of 400, the 401st key pushes out
        // the oldest. If that picture is still pending, its waiters are still answered, because
        // the continuation below holds the SharedPicture, but a new request for the key starts
        // another host call.
        if (int(_entries.size()) >= _limit) {
            _entries.remove(_order.front());
            _order.pop_front();
        }
        auto picture = std::make_shared<SharedPicture>();
        _order.push_back(key);
        _entries.insert(key, Entry { picture, std::prev(_order.end()) });
        QFuture<QByteArray> mine = picture->future();
        // Failures become an empty result, remembered like any other. (Cancellation is
        // handled first: a failure handler cannot take a cancelled future without a result.)
        fetch()
            .onCanceled([] { return QByteArray(); })
            .onFailed([](const std::exception&) { return QByteArray(); })
            .then([picture](const QByteArray& bytes) {
                // The result is set and the waiting list emptied before a promise finishes, so a
                // continuation that asks for the same key again gets a ready future and leaves the
                // list being looped over alone.
                picture->result = bytes;
                for (const auto& promise : std::exchange(picture->waiting, {})) {
                    promise->addResult(bytes);
                    promise->finish();
                }
            });
        return mine;
    }

    QStringList keys() const { return QStringList(_order.begin(), _order.end()); }
    void clear()
    {
        _entries.clear();
        _order.clear();
    }

private:
    struct Entry {
        std::shared_ptr<SharedPicture> picture;
        std::list<QString>::iterator position;
    };
    int _limit;
    bool _touchOnHit;
    std::list<QString> _order; // oldest first
    QHash<QString, Entry> _entries;
};

PictureCache& icons()
{
    static PictureCache cache(QuickLook::iconCacheLimit, false);
    return cache;
}

PictureCache& thumbnails()
{
    static PictureCache cache(QuickLook::thumbnailCacheLimit, true);
    return cache;
}

} // namespace

// Takes the text from the last dot: "Photo.JPG" gives ".jpg" and "a.tar.gz" gives ".gz", so files
// of one extension share a picture. A folder, a name without a dot and a name whose sole dot
// leads, such as ".profile", fall back to the path.
QString QuickLook::iconKey(const FileEntry& entry)
{
    if (!entry.isDir) {
        const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            return entry.name.mid(dot).toLower();
    }
    return entry.path;
}

// A file that is rewritten gets a new key through its time or size, so its old picture is not
// served again and ages out of the cache.
QString QuickLook::thumbnailKey(const FileEntry& entry)
{
    return entry.path + QLatin1Char('|') + QString::number(entry.modified.toMSecsSinceEpoch()) + QLatin1Char('|')
        + QString::number(entry.size);
}

QFuture<QByteArray> QuickLook::icon(const FileEntry& entry)
{
    const QString path = entry.path;
    return icons().get(iconKey(entry), [path] { return systemLayer().icon(path); });
}

QFuture<QByteArray> QuickLook::thumbnail(const FileEntry& entry)
{
    const QString path = entry.path;
    return thumbnails().get(thumbnailKey(entry), [path] { return systemLayer().thumbnail(path); });
}

// A single selected file opens among the visible files, so the preview can step through its
// neighbours. The index counts files without folders: with folder d, a.txt and b.txt visible and
// b.txt selected, the result is {a.txt, b.txt} and 1. A selected folder, several entries, or a
// file that is not visible give the selection's own paths and 0.
std::pair<QStringList, int> QuickLook::itemsFor(const QList<FileEntry>& visible, const QList<FileEntry>& entries)
{
    if (entries.size() == 1 && !entries.first().isDir) {
        QStringList files;
        for (const FileEntry& e : visible) {
            if (!e.isDir)
                files << e.path;
        }
        const int index = int(files.indexOf(entries.first().path));
        if (index >= 0)
            return { files, index };
    }
    QStringList paths;
    for (const FileEntry& e : entries)
        paths << e.path;
    return { paths, 0 };
}

QFuture<void> QuickLook::preview(const QList<FileEntry>& visible, const QList<FileEntry>& entries)
{
    const auto [paths, index] = itemsFor(visible, entries);
    return systemLayer().preview(paths, index);
}

bool QuickLook::isImage(const FileEntry& entry)
{
    static const QRegularExpression images(
        QStringLiteral("\\.(png|jpe?g|gif|webp|heic|heif|svg|bmp|tiff?)$"), QRegularExpression::CaseInsensitiveOption);
    return !entry.isDir && images.match(entry.name).hasMatch();
}

QStringList QuickLook::iconKeys()
{
    return icons().keys();
}

QStringList QuickLook::thumbnailKeys()
{
    return thumbnails().keys();
}

void QuickLook::clearCaches()
{
    icons().clear();
    thumbnails().clear();
}

} // namespace pellara
