// The pseudo-terminal with real processes: every byte before the exit, the exit code, a child
// that is a session leader with default signal handlers and its size, resizes, start
// failures, and the process group ended when the terminal goes away.
#include "platform/pty.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pellara;

namespace {

// PATH lets the scripts call head, tr, stty and sleep by bare name.
QMap<QString, QString> env()
{
    QMap<QString, QString> e;
    e.insert("PATH", "/usr/bin:/bin");
    e.insert("TERM", "xterm-256color");
    return e;
}

// Starts the script in its constructor and collects what comes back. The slots hold `this`, so a
// run must stay where it was built, and `wait` relies on the event loop to fill `code`.
struct PtyRun {
    Pty pty;
    QByteArray out;
    std::optional<int> code;
    std::optional<QString> error;
    PtyRun(const QStringList& script, int columns = 80, int rows = 24)
    {
        // Connected before `start`, so output or an exit signalled early is still recorded.
        QObject::connect(&pty, &Pty::output, [this](const QByteArray& b) { out += b; });
        QObject::connect(&pty, &Pty::exited, [this](int c) { code = c; });
        error = pty.start({ "/bin/sh", script, QDir::tempPath(), env(), columns, rows });
    }
    bool wait()
    {
        // The optional tells "not yet exited" from an exit with code 0.
        return pellara::test::waitUntil([this] { return code.has_value(); }, 30000);
    }
};

// A zombie counts as ended: the process is dead and only waits for its parent to collect it.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one that closes it. In "12 (sh) Z 1" it is at 6 and the state letter at 8.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

} // namespace

TEST(Pty, DeliversEveryByteBeforeTheExit)
{
    // Far more than a terminal's kernel buffer holds, so the shell can finish only while its
    // output is being read.
    PtyRun run({ "-c", "head -c 3000000 /dev/zero | tr '\\0' x; exit 3" });
    ASSERT_FALSE(run.error);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out.size(), 3000000);
    EXPECT_EQ(run.out.count('x'), 3000000);
}

TEST(Pty, ChildLeadsItsSessionWithDefaultSignalsAndItsSize)
{
    // An ignored signal would survive exec unless the child resets it.
    const auto previous = std::signal(SIGUSR1, SIG_IGN);
    PtyRun run({ "-c", "cut -d' ' -f1,6,8 /proc/$$/stat; grep SigIgn /proc/$$/status; stty size" }, 123, 45);
    // Restored before the first assertion, which could otherwise return with the signal still
    // ignored for later tests.
    std::signal(SIGUSR1, previous);
    ASSERT_TRUE(run.wait());
    // The script prints "\n"; the terminal's output processing makes it "\r\n".
    const QStringList lines = QString::fromUtf8(run.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    const QStringList ids = lines.at(0).split(' ');
    EXPECT_EQ(ids.at(0), ids.at(1)); // session id = its own pid
    EXPECT_EQ(ids.at(0), ids.at(2)); // the terminal's foreground group
    EXPECT_EQ(lines.at(1).simplified(), QStringLiteral("SigIgn: 0000000000000000"));
    // stty prints rows before columns, the reverse of the constructor's order.
    EXPECT_EQ(lines.at(2), QStringLiteral("45 123"));
}

TEST(Pty, ResizeReachesTheProgram)
{
    // `read` holds the script back until the resize is done; otherwise stty could print the old
    // size.
    PtyRun run({ "-c", "read x; stty size" });
    run.pty.resize(100, 30);
    run.pty.write("go\r");
    ASSERT_TRUE(run.wait());
    EXPECT_TRUE(run.out.contains("30 100")) << run.out.toStdString();
}

TEST(Pty, ReportsAShellThatCannotStart)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("not-executable");
    QFile(plain).open(QIODevice::WriteOnly);
    for (const QString& shell : { QStringLiteral("/nonexistent/shell"), plain, QString() }) {
        Pty pty;
        QSignalSpy exited(&pty, &Pty::exited);
        const std::optional<QString> error = pty.start({ shell, {}, QDir::tempPath(), env(), 80, 24 });
        ASSERT_TRUE(error) << shell.toStdString();
        EXPECT_TRUE(error->startsWith(QStringLiteral("Não foi possível iniciar o shell"))) << error->toStdString();
        // The spy waits for a signal emitted from now on, so the exit has to come through the
        // event loop and not from inside `start`.
        ASSERT_TRUE(exited.wait(5000));
        EXPECT_EQ(exited.first().first().toInt(), 127);
    }
}

TEST(Pty, GoingAwayEndsTheChildAndItsGroup)
{
    qint64 shell = 0;
    qint64 background = 0;
    {
        // The shell ignores the termination signal; the hang-up still ends it.
        PtyRun run({ "-c", "trap '' TERM; sleep 1000 & echo bg=$!; wait" });
        ASSERT_TRUE(pellara::test::waitUntil([&] { return run.out.contains("\r\n"); }, 10000));
        shell = run.pty.pid();
        // "bg=4242\r\n" gives 4242. Text that is no number gives 0, which the next line refuses.
        background = run.out.mid(run.out.indexOf("bg=") + 3).trimmed().toLongLong();
        ASSERT_GT(background, 0);
    }
    // Leaving the block destroyed the Pty. The sleep would outlast this wait by far, so its end
    // within 10 seconds comes from that.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return ended(shell) && ended(background); }, 10000));
}
