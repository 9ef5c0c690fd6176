#include "explorer/spotlight_search.h"

#include "core/async.h"
#include "core/natural_order.h"
#include "core/path_bytes.h"
#include "platform/system_layer.h"

#include <QtConcurrent>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

// The text a link holds, however long; empty when it cannot be read.
QByteArray linkText(const QByteArray& path)
{
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return {};
        if (n < text.size())
            return text.left(n);
        text.resize(text.size() * 2);
    }
}

} // namespace

QString searchSummary(qsizetype count, const QString& query, const QString& folderTitle)
{
    const QString what = count == 0 ? QStringLiteral("Nenhum resultado")
        : count == 1                ? QStringLiteral("1 resultado")
                                    : QStringLiteral("%1 resultados").arg(count);
    return QStringLiteral("%1 para '%2' em %3").arg(what, query, folderTitle);
}

QList<FileEntry> entriesOf(const QStringList& paths, int limit)
{
    QList<FileEntry> out;
    for (const QString& path : paths) {
        if (out.size() >= limit)
            break;
        const QByteArray bytes = encodePath(path);
        struct stat st { };
        if (::stat(bytes.constData(), &st) != 0)
            continue; // gone, or a broken link
        struct stat own = st;
        FileEntry e;
        if (::lstat(bytes.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
            // A link keeps its own size and time; the target only gives the kind.
            e.isLink = true;
            e.linkTarget = decodePath(linkText(bytes));
        } else {
            own = st;
        }
        e.path = path;
        e.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        e.isDir = S_ISDIR(st.st_mode);
        e.size = qint64(own.st_size);
        e.modified = QDateTime::fromSecsSinceEpoch(qint64(own.st_mtim.tv_sec)).toLocalTime();
        out.append(e);
    }
    return out;
}

QFuture<QList<FileEntry>> spotlightSearch(const QString& folder, const QString& query)
{
    QFuture<QStringList> walk = systemLayer().searchByName(folder, query);
    QFuture<QList<FileEntry>> results = walk.then(QtFuture::Launch::Async, [](const QStringList& paths) {
        QList<FileEntry> entries = entriesOf(paths);
        NaturalOrder().sort(entries);
        return entries;
    });
    // Cancelling a continuation does not reach the future it follows: the results' cancel is
    // passed on to the walk by hand.
    auto* watcher = new QFutureWatcher<QList<FileEntry>>();
    auto guard = std::make_shared<detail::ExitGuard<QList<FileEntry>>>(watcher);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [walk]() mutable { walk.cancel(); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, guard] { watcher->deleteLater(); });
    watcher->setFuture(results);
    return results;
}

} // namespace pellara
