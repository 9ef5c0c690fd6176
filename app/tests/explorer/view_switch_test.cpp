// Switching between the columns view and the others while navigating, as found by the soak
// session: the columns view must never touch a files pane that is gone.
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

TEST(ViewSwitch, LeavingColumnsThenNavigatingKeepsThePageWhole)
{
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    QDir(dir.path()).mkpath("a/b");
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage(&window);
    page->resize(window.size());
    window.show();
    auto settled = [&] {
        return pellara::test::waitUntil(
            [&] { return page->filesPane() && page->filesPane()->shownState() != QLatin1String("pending"); });
    };
    ASSERT_TRUE(settled());
    ExplorerPageState& s = page->state();
    for (int round = 0; round < 3; ++round) {
        s.setViewMode(ViewMode::columns);
        ASSERT_TRUE(settled());
        s.setViewMode(ViewMode::list);
        ASSERT_TRUE(settled());
        // The hidden columns view gets a resize that waits until it is shown again, which
        // happens while the list's pane is being destroyed by the next navigation.
        window.resize(1100 + 40 * round, 700);
        page->resize(window.size());
        QApplication::processEvents();
        s.navigate(dir.path() + (round % 2 ? "/a" : "/a/b"));
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(s.currentTab().path, dir.path() + "/a/b");
}
