/*
 * Web pages do have a preview kind, so they are excluded by suffix here; the key comes from the
 * entry's fields alone, without reading the file.
 */
#include "preview/opens_inside.h"

#include "core/file_entry.h"
#include "preview/preview_kind.h"

namespace pellara {

bool opensInside(const FileEntry& entry)
{
    if (!previewKindOf(entry))
        return false;
    return !entry.name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        && !entry.name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

QString previewKey(const FileEntry& entry)
{
    return entry.path + QLatin1Char('|') + QString::number(entry.modified.toMSecsSinceEpoch()) + QLatin1Char('|')
        + QString::number(entry.size);
}

} // namespace pellara
