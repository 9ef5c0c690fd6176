/*
 * Fetches folder listings through the loader and keeps them by path, and filters the entries an
 * ancestor column shows.
 */
#include "files/columns_cache.h"

#include "files/file_views.h"

namespace pellara {

void ColumnsCache::setCurrent(const QString& current)
{
    if (current == _current)
        return;
    _current = current;
    _listings.clear();
}

QFuture<QList<FileEntry>> ColumnsCache::listing(const QString& folder)
{
    auto it = _listings.find(folder);
    // The future is stored as soon as the loader returns it, so a second request shares a listing
    // still under way.
    if (it == _listings.end())
        it = _listings.insert(folder, SharedFuture<QList<FileEntry>>(_loader(folder), nullptr));
    return it->future();
}

QList<FileEntry> columnEntries(const QList<FileEntry>& listing, bool showHidden, const QString& marked)
{
    QList<FileEntry> out;
    for (const FileEntry& e : listing)
        if (showHidden || !isHidden(e) || e.path == marked)
            out.append(e);
    return out;
}

} // namespace pellara
