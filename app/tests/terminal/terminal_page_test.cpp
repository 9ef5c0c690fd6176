// The terminals inside the explorer page, against the real engine: the split layout opens one
// that follows the page's folder, Ctrl+` from inside a terminal still reaches the page, and the
// terminals-only layout shows the grid, and leaving it with no terminal left opens one.
#include "terminal_test_env.h"

#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_dock.h"
#include "terminal/widgets/terminal_view.h"
#include "terminal/widgets/terminals_view.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;

// Shows an ExplorerPage in a real window and hands it a TerminalManager that the test keeps, so
// what the page does to its terminals can be read from the manager. Layout and folder changes go
// in through page->state(). The page builds its widgets later, from the event loop, so each layout
// switch is followed by a wait that looks them up with findChild. The engine has to be running
// before a page is made.
TEST(TerminalPage, SplitLayoutFollowsAndTheToggleReachesThePage)
{
    // The engine binary is expected beside the test binary. A result of zero or less ends the test
    // before any page exists.
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    ShellEnv env;
    QDir(env.home.path()).mkpath("projeto");
    TerminalManager manager;
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage([](QObject* o) { return new EngineClient(o); }, &window, &manager);
    page->resize(window.size());
    window.show();
    page->state().setLayout(WorkspaceLayout::split);
    TerminalView* view = nullptr;
    // The condition also stores what it finds, so view is set for the key press further down once
    // the wait succeeds.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return (view = page->findChild<TerminalView*>()) && view->isVisible(); }, 20000));
    ASSERT_EQ(manager.count(), 1);
    TerminalTab* tab = manager.active();
    EXPECT_TRUE(tab->followFolder);
    // Without a prompt the session would refuse the folder change that navigate asks for.
    ASSERT_TRUE(waitForPrompt(*tab->session));

    const QString project = env.home.filePath("projeto");
    page->state().navigate(project);
    EXPECT_EQ(tab->folder, project);
    tab->session->send("echo at:$PWD:\r");
    EXPECT_TRUE(waitForText(*tab->session, QStringLiteral("at:%1:").arg(project)));

    view->setFocus();
    // The key goes straight to the terminal view, so the layout changes only if the view lets the
    // shortcut through to the page.
    QTest::keyClick(view, Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_EQ(page->state().layout(), WorkspaceLayout::filesOnly);

    page->state().setLayout(WorkspaceLayout::terminalsOnly);
    EXPECT_TRUE(pellara::test::waitUntil([&] { return page->findChild<TerminalsView*>() != nullptr; }, 20000));
    // The grid shows the tab opened by the split layout; changing layouts neither closes it nor
    // adds another.
    EXPECT_EQ(manager.count(), 1);
    delete page; // the page's views go before the manager
}

TEST(TerminalPage, LeavingTerminalsOnlyWithNoneLeftOpensOneInTheFolder)
{
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    ShellEnv env;
    const QString project = env.home.filePath("projeto");
    QDir(env.home.path()).mkpath("projeto");
    TerminalManager manager;
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage([](QObject* o) { return new EngineClient(o); }, &window, &manager);
    page->resize(window.size());
    window.show();
    page->state().setLayout(WorkspaceLayout::split);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return manager.count() == 1; }, 20000));
    // The page moves on after the first tab was opened, so the folder checked at the end can only
    // come from where the page is now.
    page->state().navigate(project);
    page->state().setLayout(WorkspaceLayout::terminalsOnly);
    // The tab is closed only once the grid is up, so the count reaches zero inside the
    // terminals-only layout.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->findChild<TerminalsView*>() != nullptr; }, 20000));
    manager.close(manager.active());
    ASSERT_EQ(manager.count(), 0);

    page->state().setLayout(WorkspaceLayout::split);
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            // Looked up afresh on each try, as the split layout's view appears some time after the
            // switch. The count alone could be right before anything is visible.
            TerminalView* view = page->findChild<TerminalView*>();
            return manager.count() == 1 && view && view->isVisible();
        },
        20000));
    EXPECT_EQ(manager.active()->folder, project);
    delete page; // the page's views go before the manager
}
