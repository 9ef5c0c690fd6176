#include "platform/linux_search.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace pellara {

QFuture<QStringList> LinuxSearch::searchByName(const QString& folder, const QString& name) const
{
    // Names at every level match, dotfiles included (the views hide them unless hidden files
    // are shown); the walk never follows links and does not go down into hidden folders, whose
    // caches and histories would spend the time budget on what nobody looks for there. A
    // cancelled search stops at the next entry and gives no result.
    return QtConcurrent::run([folder, name](QPromise<QStringList>& promise) {
        QStringList found;
        const auto done = [&] {
            if (!promise.isCanceled())
                promise.addResult(found);
        };
        if (name.isEmpty())
            return done();
        QElapsedTimer clock;
        clock.start();
        QStringList pending { folder };
        while (!pending.isEmpty() && clock.elapsed() <= searchTimeLimitMs) {
            QDirIterator it(pending.takeFirst(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
            while (it.hasNext()) {
                if (promise.isCanceled())
                    return;
                const QString path = it.next();
                const QFileInfo info = it.fileInfo();
                if (it.fileName().contains(name, Qt::CaseInsensitive)) {
                    found << path;
                    if (found.size() >= searchLimit)
                        return done();
                }
                if (info.isDir() && !info.isSymLink() && !it.fileName().startsWith(QLatin1Char('.')))
                    pending << path;
                if (clock.elapsed() > searchTimeLimitMs)
                    break;
            }
        }
        done();
    });
}

} // namespace pellara
