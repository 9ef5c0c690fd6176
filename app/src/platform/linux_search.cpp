#include "platform/linux_search.h"

#include "platform/run_async.h"

#include <QDirIterator>
#include <QElapsedTimer>

namespace pellara {

QFuture<QStringList> LinuxSearch::searchByName(const QString& folder, const QString& name) const
{
    return runAsync([folder, name] {
        QStringList found;
        if (name.isEmpty())
            return found;
        QElapsedTimer clock;
        clock.start();
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().contains(name, Qt::CaseInsensitive)) {
                found << path;
                if (found.size() >= searchLimit)
                    break;
            }
            if (clock.elapsed() > searchTimeLimitMs)
                break;
        }
        return found;
    });
}

} // namespace pellara
