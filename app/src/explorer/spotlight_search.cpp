#include "explorer/spotlight_search.h"

#include "core/natural_order.h"
#include "core/path_bytes.h"
#include "platform/system_layer.h"

#include <QtConcurrent>
#include <sys/stat.h>

namespace pellara {

QList<FileEntry> entriesOf(const QStringList& paths, int limit)
{
    QList<FileEntry> out;
    for (const QString& path : paths) {
        if (out.size() >= limit)
            break;
        struct stat st { };
        if (::stat(encodePath(path).constData(), &st) != 0)
            continue;
        FileEntry e;
        e.path = path;
        e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        e.isDir = S_ISDIR(st.st_mode);
        e.size = qint64(st.st_size);
        e.modified = QDateTime::fromSecsSinceEpoch(qint64(st.st_mtim.tv_sec)).toLocalTime();
        out.append(e);
    }
    return out;
}

QFuture<QList<FileEntry>> spotlightSearch(const QString& folder, const QString& query)
{
    return systemLayer().searchByName(folder, query).then(QtFuture::Launch::Async, [](const QStringList& paths) {
        QList<FileEntry> entries = entriesOf(paths);
        NaturalOrder().sort(entries);
        return entries;
    });
}

} // namespace pellara
