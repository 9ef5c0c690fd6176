// The explorer page read through its accessible interfaces, as a screen reader would.
#include "accessibility.h"
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/sidebar.h"
#include "explorer/widgets/tab_strip.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"

#include <QAccessibleActionInterface>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

class AccessiblePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        qputenv("HOME", dir.path().toUtf8());
        QDir(dir.path()).mkpath("Projetos");
        test::writeFile(dir.path() + "/leia.md", "x");
        window.resize(1280, 780);
        page = new ExplorerPage(&window);
        page->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->filesPane() && page->filesPane()->shownState() != QLatin1String("pending"); }));
    }
    QTemporaryDir dir;
    QWidget window;
    ExplorerPage* page = nullptr;
};

} // namespace

TEST_F(AccessiblePage, EveryControlOfTheFilesSectionHasAName)
{
    const QStringList unnamed = test::unnamedControls(&window);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("\n")).toStdString();
}

TEST_F(AccessiblePage, TheSidebarListsItsSectionsAndTheirActionShowsThePage)
{
    QAccessibleInterface* sidebar = QAccessible::queryAccessibleInterface(page->sidebar());
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->role(), QAccessible::List);
    QStringList items, headings;
    for (int i = 0; i < sidebar->childCount(); ++i) {
        QAccessibleInterface* child = sidebar->child(i);
        if (child->role() == QAccessible::ListItem)
            items << child->text(QAccessible::Name);
        if (child->role() == QAccessible::Heading)
            headings << child->text(QAccessible::Name);
    }
    EXPECT_EQ(headings, (QStringList { "Favoritos", "Locais", "Recursos" }));
    EXPECT_EQ(items.size(), 12);
    EXPECT_TRUE(items.contains(QStringLiteral("Servidores")));
    EXPECT_TRUE(items.contains(QStringLiteral("Variáveis de ambiente")));

    QAccessibleInterface* servers = test::findAccessible(page->sidebar(), QAccessible::ListItem, "Servidores");
    ASSERT_NE(servers, nullptr);
    EXPECT_FALSE(servers->state().selected);
    auto* action = servers->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page->state().section(), Dest::servers);
    EXPECT_TRUE(servers->state().selected);
}

TEST_F(AccessiblePage, TabsAreTabsWithTheirStateAndAction)
{
    page->state()._newTab();
    page->state()._navigate(dir.path() + "/Projetos");
    QApplication::processEvents();
    QAccessibleInterface* projects = test::findAccessible(page->tabStrip(), QAccessible::PageTab, "Projetos");
    ASSERT_NE(projects, nullptr);
    EXPECT_TRUE(projects->state().selected);
    QAccessibleInterface* first
        = test::findAccessible(page->tabStrip(), QAccessible::PageTab, QDir(dir.path()).dirName());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->state().selected);
    ASSERT_NE(first->actionInterface(), nullptr);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page->state().currentIndex(), 0);
    EXPECT_NE(test::findAccessible(page->tabStrip(), QAccessible::PushButton, "Fechar aba"), nullptr);
}

TEST_F(AccessiblePage, TheSidebarWorksFromTheKeyboard)
{
    page->sidebar()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->sidebar()->hasFocus(); }));
    // From "Início" down past "Mesa", "Documentos", "Downloads", the "Locais" heading and
    // "Este computador" to "Pellara Drive", then "Servidores".
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(page->sidebar(), Qt::Key_Down);
    QTest::keyClick(page->sidebar(), Qt::Key_Return);
    EXPECT_EQ(page->state().section(), Dest::servers);
    QTest::keyClick(page->sidebar(), Qt::Key_Up);
    QTest::keyClick(page->sidebar(), Qt::Key_Up);
    QTest::keyClick(page->sidebar(), Qt::Key_Space);
    EXPECT_EQ(page->state().section(), Dest::files);
    EXPECT_EQ(page->state().currentTab().path, QStringLiteral("/"));
}

TEST(AccessibleTree, AnIconOnlyButtonIsReportedUnnamed)
{
    QWidget root;
    auto* named = new QPushButton(QStringLiteral("Abrir"), &root);
    auto* bare = new QPushButton(&root);
    bare->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
    bare->move(0, 40);
    root.show();
    EXPECT_EQ(test::unnamedControls(&root).size(), 1);
    bare->setAccessibleName(QStringLiteral("Pasta"));
    EXPECT_TRUE(test::unnamedControls(&root).isEmpty());
    (void)named;
}
