// The manager's rules with real sessions and no window: which tab is active after closes,
// the one follower, renames, the program refresh and its timer.
#include "terminal_test_env.h"
#include "test_support.h"

#include "terminal/terminal_manager.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// Drives one TerminalManager through adding, selecting, closing, renaming and following, and
// checks the tabs it hands out as well as its changed signal. Tabs stay owned by the manager, and
// the tests keep references to them and compare addresses. env is declared before m, so it is
// ready before a shell starts and outlives the manager's sessions. Where a result depends on the
// shell, a test first waits for the prompt.
struct Manager : ::testing::Test {
    ShellEnv env;
    TerminalManager m;
    QString dir(const QString& name)
    {
        const QString path = env.home.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

} // namespace

TEST_F(Manager, ClosingKeepsTheRightTabActive)
{
    TerminalTab& a = m.addTab(dir("a"));
    TerminalTab& b = m.addTab(dir("b"));
    TerminalTab& c = m.addTab(dir("c"));
    // A new tab becomes the active one, so after three adds this is the last, at index 2.
    EXPECT_EQ(m.active(), &c);
    EXPECT_TRUE(m.refreshing());
    m.close(&b);
    EXPECT_EQ(m.active(), &c);
    // b stood left of the active tab, so c is still active but its index drops from 2 to 1.
    EXPECT_EQ(m.activeIndex(), 1);
    QSignalSpy changed(&m, &TerminalManager::changed);
    m.select(&a);
    EXPECT_EQ(m.active(), &a);
    EXPECT_EQ(changed.count(), 1);
    m.select(&a); // already active, or gone: no change, so the views are not rebuilt
    m.select(nullptr);
    EXPECT_EQ(changed.count(), 1);
    m.close(&a); // the active one, not the last: the next takes its place
    EXPECT_EQ(m.active(), &c);
    TerminalTab& d = m.addTab(dir("d"));
    m.close(&d); // the active last: its left neighbour
    EXPECT_EQ(m.active(), &c);
    m.close(&c);
    EXPECT_EQ(m.active(), nullptr);
    EXPECT_EQ(m.count(), 0);
    EXPECT_FALSE(m.refreshing());
    m.close(&c); // no longer there: nothing
    EXPECT_EQ(m.count(), 0);
}

TEST_F(Manager, OneFollowerAtMost)
{
    TerminalTab& a = m.addTab(dir("a"));
    TerminalTab& b = m.addTab(dir("b"));
    EXPECT_TRUE(a.followFolder);
    EXPECT_FALSE(b.followFolder);
    // An explicit true takes the role away from a, which had it only as the first tab.
    TerminalTab& c = m.addTab(dir("c"), true);
    EXPECT_FALSE(a.followFolder);
    EXPECT_EQ(m.follower(), &c);
    // The fourth tab gets index 3, and false leaves c as the follower.
    EXPECT_EQ(m.add(dir("d"), false), 3);
    EXPECT_EQ(m.follower(), &c);
}

TEST_F(Manager, ToggleFollowChangesFolderAtThePromptAndFollowMovesTheFollower)
{
    TerminalTab& a = m.addTab(dir("a"));
    TerminalTab& b = m.addTab(dir("b"));
    // A follower changes folder only when its shell is at the prompt.
    ASSERT_TRUE(waitForPrompt(*b.session));
    const QString target = dir("target");
    m.toggleFollow(&b, target);
    EXPECT_EQ(m.follower(), &b);
    EXPECT_FALSE(a.followFolder);
    EXPECT_EQ(b.folder, target);
    EXPECT_EQ(b.title(), QStringLiteral("target"));
    // The typed line holds $PWD unexpanded, so the wait below can match only the shell's answer.
    b.session->send("echo at:$PWD:\r");
    EXPECT_TRUE(waitForText(*b.session, QStringLiteral("at:%1:").arg(target)));

    // Half a command typed: the follower stays.
    ASSERT_TRUE(waitForPrompt(*b.session));
    b.session->send("ls");
    m.follow(dir("other"));
    EXPECT_EQ(b.folder, target);
    // Ctrl+C drops the half-typed line, so the same follow is accepted right after it.
    b.session->send("\x03");
    QSignalSpy changed(&m, &TerminalManager::changed);
    m.follow(dir("other"));
    EXPECT_EQ(b.folder, dir("other"));
    EXPECT_EQ(changed.count(), 1);

    // Toggling the tab that already follows switches following off and passes the role to nobody.
    m.toggleFollow(&b, target);
    EXPECT_EQ(m.follower(), nullptr);
}

TEST_F(Manager, RenameTrimsAndAnEmptyNameRestoresTheTitle)
{
    TerminalTab& a = m.addTab(dir("site"));
    m.rename(&a, "  web-1 ");
    EXPECT_EQ(a.title(), QStringLiteral("web-1"));
    // The name trims to nothing, so customName is cleared and the title comes from the folder
    // again.
    m.rename(a.id, "   ");
    EXPECT_EQ(a.customName, std::nullopt);
    EXPECT_EQ(a.title(), QStringLiteral("site"));
    // The root folder has no last part to show, so its title is the path itself.
    TerminalTab root;
    root.folder = "/";
    EXPECT_EQ(root.title(), QStringLiteral("/"));
}

TEST_F(Manager, RefreshShowsTheRunningProgramInTheTitle)
{
    TerminalTab& a = m.addTab(dir("site"));
    ASSERT_TRUE(waitForPrompt(*a.session));
    m.send(a.id, "sleep 30\r");
    // Between fork and exec the new group still shows the shell's command line.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return a.session->foregroundProgram() == QStringLiteral("sleep"); }, 20000));
    QSignalSpy changed(&m, &TerminalManager::changed);
    // Called directly, so the test need not wait for the manager's timer.
    m.refreshPrograms();
    EXPECT_EQ(a.program, QStringLiteral("sleep"));
    EXPECT_EQ(a.title(), QStringLiteral("sleep · site"));
    EXPECT_EQ(m.runningCount(), 1);
    EXPECT_EQ(changed.count(), 1);
    m.refreshPrograms(); // nothing new: nobody told
    EXPECT_EQ(changed.count(), 1);
    a.session->send("\x03");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return a.session->atPrompt(); }, 20000));
    m.refreshPrograms();
    EXPECT_EQ(a.program, std::nullopt);
    EXPECT_EQ(m.runningCount(), 0);
}

TEST_F(Manager, DisposeEndsEveryShell)
{
    TerminalTab& a = m.addTab(dir("a"));
    ASSERT_TRUE(waitForPrompt(*a.session));
    // Read before dispose, because the tab and its session are gone afterwards.
    const qint64 pid = a.session->pid();
    m.dispose();
    EXPECT_EQ(m.count(), 0);
    EXPECT_FALSE(m.refreshing());
    EXPECT_TRUE(pellara::test::waitUntil(
        [&] {
            return !QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(pid))
                || QFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).size() == 0;
        },
        10000));
}
