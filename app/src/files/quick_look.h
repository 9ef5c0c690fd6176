#pragma once
// Item pictures and the preview hand-over. Two process-wide caches hold the pending result
// of every icon and thumbnail request (PNG bytes, empty for none), so concurrent requests
// for one key share a single host call and failures are remembered as empty results:
// icons first in, first out, keyed by extension (or path); thumbnails least recently used,
// keyed by path, modification time and size. UI thread only.

#include "core/file_entry.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <utility>

namespace pellara {

class QuickLook {
public:
    static constexpr int iconCacheLimit = 800;
    static constexpr int thumbnailCacheLimit = 400;

    // The system icon of the entry's kind.
    static QFuture<QByteArray> icon(const FileEntry& entry);
    // A picture of the entry's content.
    static QFuture<QByteArray> thumbnail(const FileEntry& entry);

    // The paths and position that a preview of `entries` opens on.
    static std::pair<QStringList, int> itemsFor(const QList<FileEntry>& visible, const QList<FileEntry>& entries);
    // Asks the host to show its preview panel on itemsFor(visible, entries).
    static QFuture<void> preview(const QList<FileEntry>& visible, const QList<FileEntry>& entries);
    static bool isImage(const FileEntry& entry);

    // The cache keys: ".ext" in lower case, else the path; path|mtime ms|size.
    static QString iconKey(const FileEntry& entry);
    static QString thumbnailKey(const FileEntry& entry);

    // What the caches hold, oldest first (for tests and inspection).
    static QStringList iconKeys();
    static QStringList thumbnailKeys();
    static void clearCaches();
};

} // namespace pellara
