#include "platform/linux_search.h"

#include "platform/run_async.h"

#include <QDirIterator>
#include <QElapsedTimer>

namespace pellara {

QFuture<QStringList> LinuxSearch::searchByName(const QString& folder, const QString& name) const
{
    // Names at every level match, dotfiles included (the views hide them unless hidden files
    // are shown); the walk never follows links and does not go down into hidden folders, whose
    // caches and histories would spend the time budget on what nobody looks for there.
    return runAsync([folder, name] {
        QStringList found;
        if (name.isEmpty())
            return found;
        QElapsedTimer clock;
        clock.start();
        QStringList pending { folder };
        while (!pending.isEmpty() && clock.elapsed() <= searchTimeLimitMs) {
            QDirIterator it(pending.takeFirst(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info = it.fileInfo();
                if (it.fileName().contains(name, Qt::CaseInsensitive)) {
                    found << path;
                    if (found.size() >= searchLimit)
                        return found;
                }
                if (info.isDir() && !info.isSymLink() && !it.fileName().startsWith(QLatin1Char('.')))
                    pending << path;
                if (clock.elapsed() > searchTimeLimitMs)
                    break;
            }
        }
        return found;
    });
}

} // namespace pellara
