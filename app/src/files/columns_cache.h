#pragma once
// The columns view's listings of ancestor folders: each folder listed once and reused until
// the current folder changes. Each call gets a future of its own.

#include "core/file_entry.h"
#include "core/shared_future.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <functional>

namespace pellara {

class ColumnsCache {
public:
    using Loader = std::function<QFuture<QList<FileEntry>>(const QString& path)>;
    explicit ColumnsCache(Loader loader)
        : _loader(std::move(loader))
    {
    }

    // Empties the cache when `current` differs from the folder it was filled for.
    void setCurrent(const QString& current);
    const QString& current() const { return _current; }
    QFuture<QList<FileEntry>> listing(const QString& folder);
    qsizetype size() const { return _listings.size(); }

private:
    Loader _loader;
    QString _current;
    QHash<QString, SharedFuture<QList<FileEntry>>> _listings;
};

// The entries an ancestor column shows: hidden ones left out unless shown, except the
// marked one (the next folder on the way to the current path).
QList<FileEntry> columnEntries(const QList<FileEntry>& listing, bool showHidden, const QString& marked);

} // namespace pellara
