/*
 * Derives a trashed item's names and paths from its recorded strings alone, without reading the
 * disk.
 */
#include "platform/system_trash.h"

namespace pellara {

QString TrashedItem::name() const
{
    return originalPath.mid(originalPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TrashedItem::originalFolder() const
{
    const qsizetype slash = originalPath.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0, or none, gives the root: "/a.txt" came from "/", "/d/a.txt" from "/d".
    return slash <= 0 ? QStringLiteral("/") : originalPath.left(slash);
}

QString TrashedItem::trashedPath() const
{
    return trashFolder + QStringLiteral("/files/") + trashedName;
}

FileEntry TrashedItem::entry() const
{
    return { name(), trashedPath(), isDir, size, deletedAt };
}

} // namespace pellara
