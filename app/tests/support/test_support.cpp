/*
 * Helpers for tests that share one event loop with the code they check. waitUntil() alternates
 * between testing its condition and handling events, and await() builds on it. The file helpers
 * throw when writing fails but not when reading does.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>

#include <sys/stat.h>

namespace pellara::test {

bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    const QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
    // Bounds each sleep, for conditions that change without an event here (another thread).
    QTimer wake;
    wake.setSingleShot(true);
    for (;;) {
        // processEvents() does not deliver deleteLater() requests outside a running event loop, so
        // they are sent by hand before the condition is tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        wake.start(int(std::min<qint64>(left, 50)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

QString binDir()
{
    const QByteArray env = qgetenv("PELLARA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(env);
}

void writeFile(const QString& path, const QByteArray& contents, std::optional<int> mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(contents);
    f.close();
    if (mode && ::chmod(QFile::encodeName(path).constData(), mode_t(*mode)) != 0)
        throw std::runtime_error("cannot change the mode of " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty; callers use this for logs not yet written.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int freePort()
{
    // Port 0 lets the system choose. The listener closes on return, so another process could take
    // the port before the caller binds it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port");
    return server.serverPort();
}

} // namespace pellara::test
