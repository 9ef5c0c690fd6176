#pragma once
// Shared by App's tests: waiting on futures without blocking the event loop, temporary
// folders, and where the build put the binaries.

#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QTest>

#include <functional>
#include <optional>

namespace pellara::test {

// Runs the event loop until `done` holds or `limitMs` passes; false on the limit. Unlike
// QTest::qWaitFor, which sleeps 10 ms between rounds, it sleeps only until the next event,
// so a flow of many short steps (requests, replies, queued calls) is not slowed per step.
bool waitUntil(const std::function<bool()>& done, int limitMs = 5000);

// Runs the event loop until the future is done (or the limit passes) and returns its
// result; a failed future rethrows its error here.
template <typename T> T await(QFuture<T> future, int limitMs = 20000)
{
    QFutureWatcher<T> watcher; // its signal wakes the loop when another thread finishes
    watcher.setFuture(future);
    (void)waitUntil([&] { return future.isFinished(); }, limitMs);
    if (!future.isFinished())
        throw std::runtime_error("future did not finish in time");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// A QString in a GoogleTest message.
inline std::string str(const QString& text)
{
    return text.toStdString();
}

// Directory of the built executables (bin/).
QString binDir();
// Writes `contents` to `path` (creating folders), then applies `mode` when one is given (0 too).
void writeFile(const QString& path, const QByteArray& contents, std::optional<int> mode = std::nullopt);
QByteArray readFile(const QString& path);
// A loopback TCP port with nothing listening on it at the time of the call.
int freePort();

} // namespace pellara::test
