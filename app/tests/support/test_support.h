#pragma once
// Shared by App's tests: waiting on futures without blocking the event loop, temporary
// folders, and where the build put the binaries.

#include <QFuture>
#include <QString>
#include <QTest>

#include <optional>

namespace pellara::test {

// Runs the event loop until the future is done (or the limit passes) and returns its
// result; a failed future rethrows its error here.
template <typename T> T await(QFuture<T> future, int limitMs = 20000)
{
    (void)QTest::qWaitFor([&] { return future.isFinished(); }, limitMs);
    if (!future.isFinished())
        throw std::runtime_error("future did not finish in time");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Directory of the built executables (bin/).
QString binDir();
// Writes `contents` to `path` (creating folders), then applies `mode` when one is given (0 too).
void writeFile(const QString& path, const QByteArray& contents, std::optional<int> mode = std::nullopt);
QByteArray readFile(const QString& path);

} // namespace pellara::test
