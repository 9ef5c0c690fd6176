// Sessions on a real pty running the login shell: the typing rule, following folders only at
// the prompt, the resize debounce, the exit line, dropped paths, and floods.
#include "terminal_test_env.h"
#include "test_support.h"

#include "terminal/terminal_session.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// Runs one TerminalSession per test against a live shell whose surroundings come from ShellEnv.
// start() creates the session and waits for its prompt, which has to happen before a test types or
// asks it to follow. Input goes in through send, follow, insertPaths or the emulator's paste.
// Results are read from the session's state, where they change at once, or from the screen text,
// where the test must wait for the shell. The bash tests make their own environment and session,
// because the shell is chosen when ShellEnv is built.
struct Session : ::testing::Test {
    ShellEnv env;
    std::unique_ptr<TerminalSession> s;
    void start(const QString& folder = {}, int debounce = 70)
    {
        s = std::make_unique<TerminalSession>(folder.isEmpty() ? env.home.path() : folder, debounce);
        ASSERT_TRUE(waitForPrompt(*s)) << screenText(*s).toStdString();
    }
    // Runs pwd and waits for its answer after a marker.
    QString pwd()
    {
        // Counts across the whole test run, so a mark is never reused and an older answer still on
        // screen cannot match.
        static int n = 0;
        const QString mark = QStringLiteral("M%1:").arg(++n);
        s->send(QStringLiteral("echo %1$(pwd):\r").arg(mark).toUtf8());
        // The mark shows once in the typed command and once in its output, so two of them mean the
        // answer is there.
        if (!pellara::test::waitUntil([&] { return screenText(*this->s).count(mark) >= 2; }, 20000))
            return {};
        const QString text = screenText(*s);
        // The last mark belongs to the output. From "M1:/tmp/x:" the text after "M1:" up to the
        // next colon gives "/tmp/x", so a folder with a colon in its name would be cut short.
        const qsizetype at = text.lastIndexOf(mark) + mark.size();
        return text.mid(at, text.indexOf(QLatin1Char(':'), at) - at);
    }
};

} // namespace

TEST_F(Session, TypingIsSetByTextAndClearedByEnterOrCtrlC)
{
    start();
    EXPECT_FALSE(s->typing());
    // The flag changes inside send itself, so it is checked after each call without waiting for
    // the shell.
    s->send("ls");
    EXPECT_TRUE(s->typing());
    s->send("\r");
    EXPECT_FALSE(s->typing());
    s->send("x");
    s->send("\x03");
    EXPECT_FALSE(s->typing());
    s->send("");
    EXPECT_FALSE(s->typing());
}

TEST_F(Session, AnswersToStatusQueriesCountAsTyping)
{
    start();
    // The printed sequence asks the terminal for its cursor position. The emulator's reply goes to
    // the shell as input, which sets typing again after the Enter cleared it.
    s->send("printf '\\033[6n'\r");
    EXPECT_TRUE(pellara::test::waitUntil([&] { return s->typing(); }, 20000));
}

TEST_F(Session, FollowsAtThePromptWithQuotedFolders)
{
    start();
    // The quote in the name would end a single-quoted argument if it were not escaped.
    const QString odd = env.home.filePath("it's here");
    const QString dashed = env.home.filePath("-rf");
    QDir().mkpath(odd);
    QDir().mkpath(dashed);
    EXPECT_TRUE(s->follow(odd));
    EXPECT_EQ(pwd(), odd);
    EXPECT_TRUE(s->follow(dashed));
    EXPECT_EQ(pwd(), dashed);
    EXPECT_EQ(s->folder(), dashed);
    EXPECT_FALSE(s->typing());
    // The same folder again sends nothing and is true.
    EXPECT_TRUE(s->follow(dashed));
    // A line break would act as Enter in the middle of the command, so such a path is refused and
    // nothing is sent.
    EXPECT_FALSE(s->follow(QStringLiteral("/tmp/a\nb")));
}

TEST_F(Session, DoesNotFollowWhileTypingOrWhileAProgramRuns)
{
    start();
    s->send("ls");
    EXPECT_FALSE(s->follow(QStringLiteral("/")));
    s->send("\x03");
    // The interrupt flushes what was queued: wait for the fresh prompt.
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            const QString text = screenText(*s);
            // The terminal echoes Ctrl+C as ^C, and the + 2 skips those two characters. Only a $
            // or # after the last ^C is the fresh prompt; the one before it was already on screen.
            const QString after = text.mid(text.lastIndexOf(QStringLiteral("^C")) + 2).trimmed();
            return text.contains(QStringLiteral("^C"))
                && (after.endsWith(QLatin1Char('$')) || after.endsWith(QLatin1Char('#')));
        },
        20000));
    s->send("sleep 30\r");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !s->atPrompt(); }, 20000)) << screenText(*s).toStdString();
    // Leaving the prompt comes first and the program's name a moment later, so the two are waited
    // for separately.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return s->foregroundProgram() == QStringLiteral("sleep"); }, 20000));
    EXPECT_FALSE(s->follow(QStringLiteral("/")));
    s->send("\x03");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return s->atPrompt(); }, 20000));
    EXPECT_EQ(s->foregroundProgram(), std::nullopt);
    EXPECT_TRUE(s->follow(QStringLiteral("/")));
    EXPECT_EQ(pwd(), QStringLiteral("/"));
}

TEST_F(Session, StartsInHomeWhenTheFolderIsMissing)
{
    start(QStringLiteral("/no/such/folder"));
    // folder() keeps the folder that was asked for, even though the shell itself runs in home.
    EXPECT_EQ(s->folder(), QStringLiteral("/no/such/folder"));
    EXPECT_EQ(pwd(), env.home.path());
}

TEST_F(Session, ResizesReachTheShellFirstAtOnceThenDebounced)
{
    start();
    s->terminal().resize(100, 30);
    EXPECT_EQ(s->lastPtyColumns(), 100);
    EXPECT_FALSE(s->resizePending());
    s->terminal().resize(90, 28);
    // Two changes inside the debounce time become one: the shell still has 100 columns and later
    // gets 91 by 29, never 90 by 28.
    s->terminal().resize(91, 29);
    EXPECT_TRUE(s->resizePending());
    EXPECT_EQ(s->lastPtyColumns(), 100);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !s->resizePending(); }, 5000));
    EXPECT_EQ(s->lastPtyColumns(), 91);
    EXPECT_EQ(s->lastPtyRows(), 29);
    s->send("stty size\r");
    // stty prints rows before columns, the reverse of resize's arguments.
    EXPECT_TRUE(waitForText(*s, QStringLiteral("29 91")));
    // Back to the size last sent: the pending change is dropped.
    s->terminal().resize(95, 29);
    s->terminal().resize(91, 29);
    EXPECT_FALSE(s->resizePending());
}

TEST_F(Session, ExitShowsTheClosingLineAndIgnoresInput)
{
    start();
    // Connected before the exit is typed, so the signal cannot come too early to be counted.
    QSignalSpy ended(s.get(), &TerminalSession::ended);
    s->send("echo last words; exit\r");
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(s->exited());
    const QString text = screenText(*s);
    EXPECT_TRUE(text.contains(QStringLiteral("last words")));
    // The leading line break checks that the closing line starts on a row of its own, after the
    // shell's last output.
    EXPECT_TRUE(text.contains(QStringLiteral("\n[terminal encerrado]"))) << text.toStdString();
    s->send("ls");
    EXPECT_FALSE(s->typing());
    EXPECT_FALSE(s->atPrompt());
    EXPECT_FALSE(s->follow(QStringLiteral("/")));
    const int cols = s->lastPtyColumns();
    // The first resize of a running session goes out at once, so an unchanged width here shows
    // that an ended one sends nothing.
    s->terminal().resize(cols - 10, 20);
    EXPECT_EQ(s->lastPtyColumns(), cols);
}

TEST_F(Session, AShellThatEndsAtOnceOrCannotStartShowsWhy)
{
    const QString quick = env.script("quick.sh", "#!/bin/sh\necho goodbye\n");
    ASSERT_FALSE(quick.isEmpty());
    for (const QString& shell : { quick, QStringLiteral("/no/such/shell") }) {
        // Set before the session is built, since that is when the shell is started. start() is not
        // used because neither of these shells ever shows a prompt.
        qputenv("SHELL", shell.toUtf8());
        TerminalSession session(env.home.path());
        // The spy can only be attached once the session exists, so ended has to come from the
        // event loop, even when the shell could not be started at all.
        QSignalSpy ended(&session, &TerminalSession::ended);
        ASSERT_TRUE(ended.wait(20000)) << shell.toStdString();
        const QString text = screenText(session);
        EXPECT_TRUE(text.contains(QStringLiteral("[terminal encerrado]")));
        EXPECT_TRUE(text.contains(shell == quick ? QStringLiteral("goodbye")
                                                 : QStringLiteral("Não foi possível iniciar o shell /no/such/shell")))
            << text.toStdString();
    }
}

TEST_F(Session, DroppedPathsAreTypedQuotedWithoutEnter)
{
    start();
    // One bad path does not hold back the others: it is returned to the caller, and the two good
    // ones are typed.
    const QStringList refused
        = s->insertPaths({ QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/it's"), QStringLiteral("/tmp/x\ny") });
    EXPECT_EQ(refused, QStringList { QStringLiteral("/tmp/x\ny") });
    EXPECT_TRUE(s->typing());
    s->send("X");
    // A quote inside a name becomes '\'' : close the string, an escaped quote, open it again. The
    // X shows that a space follows the last path.
    EXPECT_TRUE(waitForText(*s, QStringLiteral("'/tmp/a b' '/tmp/it'\\''s' X")));
    EXPECT_TRUE(s->atPrompt());
    // Nothing that cannot be quoted: nothing typed.
    s->send("\x03");
    EXPECT_EQ(s->insertPaths({ QStringLiteral("\x1b[31m") }).size(), 1);
    EXPECT_FALSE(s->typing());
}

TEST_F(Session, AFloodWithResizesKeepsTheLoopTurningAndEndsAtThePrompt)
{
    start();
    // The sum keeps the typed command from matching: "done-42" appears only when the shell prints
    // it, after the flood.
    s->send("yes flood | head -c 5000000; echo done-$((6*7))\r");
    // Timers still fire while the output pours in, and resizes in between do no harm.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        // Sizes run through 60 to 99 columns and 20 to 29 rows, so the flood is wrapped anew again
        // and again.
        s->terminal().resize(60 + ticks % 40, 20 + ticks % 10);
    });
    tick.start(5);
    EXPECT_TRUE(waitForText(*s, QStringLiteral("done-42"), 60000));
    tick.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(waitForPrompt(*s));
}

TEST(BashSession, FollowsAtItsPrompt)
{
    if (!QFile::exists(QStringLiteral("/bin/bash")))
        GTEST_FAIL() << "bash is part of the system";
    // The environment is asked for bash by name, where the fixture above takes its default shell.
    ShellEnv env("/bin/bash");
    TerminalSession s(env.home.path());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return s.atPrompt(); }, 20000));
    EXPECT_TRUE(s.follow(QStringLiteral("/usr")));
    s.send("echo at:$PWD:\r");
    EXPECT_TRUE(waitForText(s, QStringLiteral("at:/usr:")));
}

// Pasted text that would close bash's bracketed paste early: whatever follows the mark would
// run without Enter. Each paste ends with a line end, as copied lines do.
TEST(BashSession, APasteRunsNothingBeforeEnter)
{
    // ESC [ 201 ~ is the mark that ends a bracketed paste. In the first text, taking out the inner
    // mark joins the pieces around it into a new one; in the second that happens twice over.
    // Removing marks in a single pass would therefore not be enough.
    const QString payloads[] = {
        QStringLiteral("echo safe\x1b[20\x1b[201~1~; touch X\n"),
        QStringLiteral("echo safe\x1b[2\x1b[20\x1b[201~1~01~; touch X\n"),
        QStringLiteral("echo safe\x1b[201~; touch X\n"),
    };
    for (const QString& payload : payloads) {
        // A new home for each text, so a file X made by one cannot count for the next.
        ShellEnv env("/bin/bash");
        const QString x = QDir(env.home.path()).filePath(QStringLiteral("X"));
        TerminalSession s(env.home.path());
        // bash turns bracketed paste on just before it draws the prompt.
        ASSERT_TRUE(waitForPrompt(s)) << screenText(s).toStdString();
        s.terminal().paste(payload);
        // Typed after the paste, the mark shows once bash has read everything before it, and
        // ran whatever the paste made it run.
        s.send(" #typed");
        ASSERT_TRUE(waitForText(s, QStringLiteral("#typed"))) << screenText(s).toStdString();
        EXPECT_FALSE(QFile::exists(x)) << screenText(s).toStdString();
        // Enter runs the pasted line as text.
        s.send("\r");
        // The file must appear now. This shows that the paste did arrive and that its command was
        // only waiting for Enter.
        EXPECT_TRUE(pellara::test::waitUntil([&] { return QFile::exists(x); }, 20000)) << screenText(s).toStdString();
    }
}
