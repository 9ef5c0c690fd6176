/*
 * Keeps the open folders of a tree and turns a listing into the flat list of rows to draw. toggle
 * and refresh load children asynchronously and then call the change callback; flatten reads the
 * stored children and rebuilds the depths that depthOf answers from. A folder counts as open
 * exactly while _children has its path, and _order holds the same paths, so the two must change
 * together.
 */
#include "files/tree_expansion.h"

#include "core/async.h"
#include "files/file_views.h"

#include <QPointer>
#include <QPromise>
#include <memory>

namespace pellara {

TreeExpansion::TreeExpansion(Loader loader, std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , _loader(std::move(loader))
    , _onChange(std::move(changed))
{
}

bool TreeExpansion::isOpen(const FileEntry& entry) const
{
    return _children.contains(entry.path);
}

// Entries of the top level are not stored, so they get 0, as does a path that the last flatten did
// not reach.
int TreeExpansion::depthOf(const FileEntry& entry) const
{
    return _depths.value(entry.path, 0);
}

void TreeExpansion::_store(const QString& path, QList<FileEntry> children)
{
    if (!_children.contains(path))
        _order.append(path);
    _children.insert(path, std::move(children));
}

void TreeExpansion::_close(const QString& path)
{
    // The slash keeps siblings apart: closing "/a/b" also closes "/a/b/c" but not "/a/bc".
    const QString prefix = path + QLatin1Char('/');
    // Runs backwards so that removeAt does not shift the entries still to be checked.
    for (qsizetype i = _order.size() - 1; i >= 0; --i) {
        const QString& key = _order.at(i);
        if (key == path || key.startsWith(prefix)) {
            _children.remove(key);
            _order.removeAt(i);
        }
    }
}

void TreeExpansion::_changed()
{
    if (_onChange)
        _onChange();
}

QFuture<void> TreeExpansion::toggle(const FileEntry& entry)
{
    if (!entry.isDir || _loading.contains(entry.path))
        return QtFuture::makeReadyFuture();
    if (isOpen(entry)) {
        _close(entry.path);
        _changed();
        return QtFuture::makeReadyFuture();
    }
    const QString path = entry.path;
    // Marks the folder as loading, so a second toggle before the answer does nothing instead of
    // starting another load.
    _loading.insert(path);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    whenFinished(_loader(path), this, [this, path, promise](const QFuture<QList<FileEntry>>& loaded) {
        _loading.remove(path);
        try {
            _store(path, resultOrError(loaded));
        } catch (const CanceledError&) {
            promise->finish(); // stays closed
            return;
        } catch (...) {
            _store(path, {}); // opens empty
        }
        _changed();
        promise->finish();
    });
    return done;
}

QList<FileEntry> TreeExpansion::flatten(const QList<FileEntry>& listing, bool showHidden)
{
    _depths.clear();
    QList<FileEntry> out;
    out.reserve(listing.size());
    QSet<QString> seen;
    _walk(listing, 0, showHidden, out, seen);
    return out;
}

void TreeExpansion::_walk(
    const QList<FileEntry>& entries, int depth, bool showHidden, QList<FileEntry>& out, QSet<QString>& seen)
{
    for (const FileEntry& e : entries) {
        // Skipping a hidden folder skips its subtree too, yet it stays open and shows its children
        // again once showHidden is true.
        if (!showHidden && isHidden(e))
            continue;
        out.append(e);
        if (depth > 0)
            _depths.insert(e.path, depth);
        const auto it = _children.constFind(e.path);
        // A folder listed inside itself (a link loop) is walked once.
        if (e.isDir && it != _children.constEnd() && !seen.contains(e.path)) {
            seen.insert(e.path);
            _walk(*it, depth + 1, showHidden, out, seen);
        }
    }
}

QFuture<void> TreeExpansion::refresh()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    detach(_reload(std::move(promise)));
    return done;
}

QCoro::Task<> TreeExpansion::_reload(std::shared_ptr<QPromise<void>> done)
{
    QPointer<TreeExpansion> self(this);
    // Works on a copy, because folders may be opened or closed while a load is awaited.
    const QStringList open = _order;
    for (const QString& path : open) {
        if (!_children.contains(path))
            continue; // closed meanwhile
        try {
            const QList<FileEntry> children = co_await settled(_loader(path));
            // The object may have been destroyed during the wait, so self is checked before a
            // member is touched.
            if (!self)
                co_return;
            // A folder closed during its own load must not reopen. Replacing the value directly
            // leaves its place in _order unchanged.
            if (_children.contains(path))
                _children.insert(path, children);
        } catch (...) {
            if (!self)
                co_return;
            // Open folders below go with it, and the loop then skips them through the check at its
            // top.
            _close(path);
        }
    }
    _changed();
    done->finish();
}

} // namespace pellara

#include "moc_tree_expansion.cpp"
