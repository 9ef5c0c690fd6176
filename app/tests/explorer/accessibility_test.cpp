// The explorer page read through its accessible interfaces, as a screen reader would.
#include "accessibility.h"
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/sidebar.h"
#include "explorer/widgets/tab_strip.h"
#include "files/file_views.h"
#include "files/widgets/file_name_dialog.h"
#include "files/widgets/files_pane.h"
#include "shell/section_pages.h"
#include "test_support.h"
#include "ui/confirm_dialog.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QAccessibleActionInterface>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Gives each test a fresh page in a temporary home that holds one folder, Projetos, and one file,
// leia.md; the tests rely on these two entries. Members are destroyed in reverse order, so the
// window and the page inside it go before the directory they show.
class AccessiblePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without an
        // engine.
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        // HOME is set and filled before the page is built, because the page opens there and its
        // sidebar leaves out user folders that the home lacks.
        qputenv("HOME", dir.path().toUtf8());
        QDir(dir.path()).mkpath("Projetos");
        test::writeFile(dir.path() + "/leia.md", "x");
        window.resize(1280, 780);
        page = new ExplorerPage(&window);
        page->resize(window.size());
        window.show();
        // The listing arrives later than the page: wait until the pane exists and its state has
        // left "pending", so that tests do not read a half-loaded view.
        ASSERT_TRUE(pellara::test::waitUntil(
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

// Every section, reached through the sidebar as a screen reader would, names all its controls.
TEST_F(AccessiblePage, EverySectionPageNamesItsControls)
{
    installSectionPages(*page);
    QAccessibleInterface* sidebar = QAccessible::queryAccessibleInterface(page->sidebar());
    ASSERT_NE(sidebar, nullptr);
    // Names are kept rather than interface pointers, so each row is looked up afresh after the
    // previous press has changed the page.
    QStringList sections;
    for (int i = 0; i < sidebar->childCount(); ++i)
        if (sidebar->child(i)->role() == QAccessible::ListItem)
            sections << sidebar->child(i)->text(QAccessible::Name);
    // Fatal, since with an empty list the loop below would check nothing and still pass.
    ASSERT_EQ(sections.size(), 10); // this home has none of the user folders
    for (const QString& section : sections) {
        QAccessibleInterface* row = test::findAccessible(page->sidebar(), QAccessible::ListItem, section);
        ASSERT_NE(row, nullptr) << section.toStdString();
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QApplication::processEvents();
        const QStringList unnamed = test::unnamedControls(&window);
        EXPECT_TRUE(unnamed.isEmpty()) << section.toStdString() << ": " << unnamed.join(", ").toStdString();
    }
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
    EXPECT_EQ(items.size(), 10); // this home has none of the user folders
    EXPECT_TRUE(items.contains(QStringLiteral("Servidores")));
    EXPECT_TRUE(items.contains(QStringLiteral("Variáveis de ambiente")));

    QAccessibleInterface* servers = test::findAccessible(page->sidebar(), QAccessible::ListItem, "Servidores");
    ASSERT_NE(servers, nullptr);
    EXPECT_FALSE(servers->state().selected);
    auto* action = servers->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    // No event loop turn comes in between, so the press has to change the section before doAction
    // returns.
    EXPECT_EQ(page->state().section(), Dest::servers);
    EXPECT_TRUE(servers->state().selected);
}

TEST_F(AccessiblePage, TabsAreTabsWithTheirStateAndAction)
{
    // The new tab becomes the current one and takes the navigation, which leaves tab 0 at the home
    // folder for the press further down.
    page->state().newTab();
    page->state().navigate(dir.path() + "/Projetos");
    QApplication::processEvents();
    QAccessibleInterface* projects = test::findAccessible(page->tabStrip(), QAccessible::PageTab, "Projetos");
    ASSERT_NE(projects, nullptr);
    EXPECT_TRUE(projects->state().selected);
    // A tab is named after the last part of its path, so the home tab carries the generated name
    // of the temporary directory.
    QAccessibleInterface* first
        = test::findAccessible(page->tabStrip(), QAccessible::PageTab, QDir(dir.path()).dirName());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->state().selected);
    ASSERT_NE(first->actionInterface(), nullptr);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page->state().currentIndex(), 0);
    EXPECT_NE(test::findAccessible(page->tabStrip(), QAccessible::PushButton, "Fechar aba"), nullptr);
}

TEST_F(AccessiblePage, EachFileRowReadsNameKindSizeAndDate)
{
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page->filesPane()->itemView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Arquivos"));
    QStringList rows;
    for (int i = 0; i < view->childCount(); ++i)
        rows << view->child(i)->text(QAccessible::Name);
    // Dates come from the files themselves through the same formatter, so the expected text holds
    // whenever the test runs.
    const QString date = formatDate(QFileInfo(dir.path() + "/leia.md").lastModified());
    // The file holds the single character x, hence 1 B; a folder has no size, so its name goes
    // from kind straight to date.
    EXPECT_TRUE(rows.contains("leia.md, Arquivo MD, 1 B, " + date)) << rows.join(" | ").toStdString();
    EXPECT_TRUE(rows.contains("Projetos, Pasta, " + formatDate(QFileInfo(dir.path() + "/Projetos").lastModified())))
        << rows.join(" | ").toStdString();

    // The chosen file reads as selected, the others not.
    page->state().selection().set({ dir.path() + "/leia.md" });
    // Comparing the flag with the name test checks both directions: leia.md must read as selected,
    // and Projetos must not.
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* row = view->child(i);
        EXPECT_EQ(row->state().selected, row->text(QAccessible::Name).startsWith("leia.md"))
            << row->text(QAccessible::Name).toStdString();
    }
}

TEST_F(AccessiblePage, TheSidebarWorksFromTheKeyboard)
{
    page->sidebar()->setFocus();
    // Focus can come late, once the window is active, so wait for it before sending keys.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->sidebar()->hasFocus(); }));
    // This home has no Desktop, Documents or Downloads: from "Início" down past the "Locais"
    // heading and "Este computador", "Lixeira" and "Pellara Drive" to "Servidores".
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(page->sidebar(), Qt::Key_Down);
    QTest::keyClick(page->sidebar(), Qt::Key_Return);
    EXPECT_EQ(page->state().section(), Dest::servers);
    // Three rows back from "Servidores", over "Pellara Drive" and "Lixeira", is "Este computador",
    // which Space opens: the files section at the root folder.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(page->sidebar(), Qt::Key_Up);
    QTest::keyClick(page->sidebar(), Qt::Key_Space);
    EXPECT_EQ(page->state().section(), Dest::files);
    EXPECT_EQ(page->state().currentTab().path, QStringLiteral("/"));
}

TEST(AccessibleDialogs, DialogsHaveTheirTitleNamedFieldsAndADefaultButton)
{
    // Declared before the dialogs, which are its children on the stack: they are destroyed first
    // and leave the window's child list, so it does not try to delete them itself.
    QWidget window;
    window.show();
    FileNameDialog name(&window, "Criar", "Nova pasta", true, "Nova pasta");
    ConfirmDialog confirm(&window, "Remover servidor?", "O servidor sai da lista.", "Remover");
    const struct {
        QDialog* dialog;
        QString title;
        QString defaultButton;
    } cases[] = { { &name, "Nova pasta", "Criar" }, { &confirm, "Remover servidor?", "Cancelar" } };
    for (const auto& c : cases) {
        c.dialog->show();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.dialog);
        EXPECT_EQ(a->role(), QAccessible::Dialog);
        EXPECT_EQ(a->text(QAccessible::Name), c.title);
        EXPECT_EQ(test::unnamedControls(c.dialog), QStringList());
        QAccessibleInterface* button = test::findAccessible(c.dialog, QAccessible::PushButton, c.defaultButton);
        ASSERT_NE(button, nullptr) << c.defaultButton.toStdString();
        EXPECT_TRUE(button->state().defaultButton) << c.defaultButton.toStdString();
    }
    // Enter in the name field submits once, through the default button.
    QSignalSpy finished(&name, &QDialog::finished);
    QTest::keyClick(name.field(), Qt::Key_Return);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(name.result(), QDialog::Accepted);
}

// Tests the helper itself: if unnamedControls returned an empty list whatever it was given, the
// naming tests above would pass without checking anything.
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

namespace {

// What a screen reader would say for the focused control.
QString focusedName()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("(none)");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const QString name = a ? a->text(QAccessible::Name) : QString();
    // The class name stands in for a missing name, so a failed comparison still shows which kind
    // of widget had the focus.
    return name.isEmpty() ? QString::fromUtf8(w->metaObject()->className()) : name;
}

// Presses Tab count times and notes where each press lands; the starting control is not recorded
// unless the walk returns to it. Something must have the focus before the call, since the first
// key goes to the focused widget.
QStringList tabStops(int count, bool forward)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // The target is asked for anew at each step because the focus has moved. Backwards is Tab
        // with Shift, which QWidget treats like Backtab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        names << focusedName();
    }
    return names;
}

} // namespace

TEST_F(AccessiblePage, TabWalksThePageInTheOrderItIsLaidOut)
{
    // Keyboard focus needs an active window, so activate it and wait before setting the focus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->sidebar()->setFocus(Qt::TabFocusReason);
    const QString home = QDir(dir.path()).dirName();
    // One full circle of 13 stops, starting after the sidebar and ending on it. The home name
    // occurs twice, first as the tab and then as the path crumb. The view modes take a single
    // stop, because arrows move inside that group.
    const QStringList expected { home, "Nova aba (Ctrl+T)", "Buscar", "Recolher barra lateral (Ctrl+B)",
        "Pasta acima (Ctrl+↑)", home, "Nova pasta ou arquivo", "Lista com setinha nas pastas",
        "Apenas Arquivos (Ctrl+1)", "Painel de detalhes", "Arquivos", "Redimensionar painel de detalhes",
        "Barra lateral" };
    const auto text = [](const QStringList& l) { return l.join(" | ").toStdString(); };
    EXPECT_EQ(text(tabStops(expected.size(), true)), text(expected));
    // The forward walk ends on the sidebar, so the way back starts there. Reversing puts the
    // sidebar first, where it would be expected as the first stop although the focus is leaving
    // it; it moves to the end instead. If the forward list were a, b, s, the backward one would be
    // b, a, s.
    QStringList back = expected;
    std::reverse(back.begin(), back.end());
    back.removeFirst();
    back << expected.last();
    EXPECT_EQ(text(tabStops(back.size(), false)), text(back));
}

TEST_F(AccessiblePage, EnterAndSpaceDoWhatAClickDoes)
{
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ToolButton* tree = page->toolbar()->button("Lista com setinha nas pastas");
    ASSERT_NE(tree, nullptr);
    tree->setFocus(Qt::TabFocusReason);
    // Arrows move inside the group; Enter picks the mode and the focus stays on its button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("Lista simples"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page->state().viewMode(), ViewMode::list);
    EXPECT_EQ(focusedName(), QStringLiteral("Lista simples"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    EXPECT_TRUE(list->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(page->toolbar()->button("Colunas"))->state().checked);

    // Space on "Nova aba" opens a tab; Enter on the first tab goes back to it.
    page->tabStrip()->findChild<QWidget*>("newTab")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(page->state().currentIndex(), 1);
    page->tabStrip()->tabWidgets().at(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page->state().currentIndex(), 0);

    // Ctrl+L types a path; Enter goes there and the focus is back on the crumbs.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    // Kept in a variable, since both the typing and Enter belong to this field, and Enter moves
    // the focus away.
    QWidget* field = QApplication::focusWidget();
    EXPECT_EQ(focusedName(), QStringLiteral("Caminho"));
    // Nothing clears the field first, so the typed path has to replace whatever it held.
    QTest::keyClicks(field, dir.path() + "/Projetos");
    QTest::keyClick(field, Qt::Key_Return);
    // The typed folder is checked off the UI thread first.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return page->state().currentTab().path == dir.path() + "/Projetos"; }));
    EXPECT_EQ(focusedName(), QStringLiteral("Projetos"));
    // Left reaches the parent crumb; Enter opens it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(focusedName().toStdString(), QDir(dir.path()).dirName().toStdString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page->state().currentTab().path.toStdString(), dir.path().toStdString());
}

// A screen reader runs a control's first action: on a tool button it must be the press, and it
// must do what a click does (the view changes, the button then reads as the checked one).
TEST_F(AccessiblePage, AToolButtonsFirstActionIsItsClick)
{
    for (ToolButton* b : window.findChildren<ToolButton*>()) {
        QAccessibleActionInterface* action = QAccessible::queryAccessibleInterface(b)->actionInterface();
        ASSERT_NE(action, nullptr) << b->accessibleName().toStdString();
        // Exact equality: a second action, or another one in front, would change what a screen
        // reader is offered.
        EXPECT_EQ(action->actionNames(), QStringList { QAccessibleActionInterface::pressAction() })
            << b->accessibleName().toStdString();
    }
    const struct {
        const char* name;
        ViewMode mode;
    } views[] = { { "Colunas", ViewMode::columns }, { "Lista simples", ViewMode::list },
        { "Ícones", ViewMode::icons }, { "Lista com setinha nas pastas", ViewMode::tree } };
    // Each row after the first asks for a mode other than that of the row before it, so its press
    // cannot pass by leaving the view as it was.
    for (const auto& v : views) {
        const QString name = QString::fromUtf8(v.name);
        ToolButton* b = page->toolbar()->button(name);
        ASSERT_NE(b, nullptr) << v.name;
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(b);
        button->actionInterface()->doAction(button->actionInterface()->actionNames().value(0));
        QApplication::processEvents();
        EXPECT_EQ(page->state().viewMode(), v.mode) << v.name;
        // The four modes differ, so exactly one of these buttons may read as checked after each
        // press. They are looked up again through the toolbar instead of being kept from before
        // the change.
        for (const auto& other : views) {
            QAccessibleInterface* now
                = QAccessible::queryAccessibleInterface(page->toolbar()->button(QString::fromUtf8(other.name)));
            EXPECT_EQ(now->state().checked, other.mode == v.mode) << v.name << " / " << other.name;
            EXPECT_TRUE(now->state().checkable) << other.name;
        }
    }
}

TEST_F(AccessiblePage, TheFocusedControlIsDrawnWithARingInBothThemes)
{
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The theme is one instance shared by the whole process, so the old value is noted here and
    // put back at the end for the tests that follow.
    const bool wasDark = Theme::instance().dark();
    for (bool dark : { false, true }) {
        Theme::instance().setDark(dark); // the toolbar and the crumbs are rebuilt
        QApplication::processEvents();
        // Collected inside the loop, after the events have run: pointers from before setDark could
        // belong to widgets that the rebuild replaced.
        const QList<QWidget*> controls { page->toolbar()->button("Colunas"), page->tabStrip()->tabWidgets().at(0),
            page->toolbar()->findChildren<QPushButton*>().last() };
        for (QWidget* control : controls) {
            ASSERT_NE(control, nullptr);
            // Moves the focus elsewhere first, so that plain shows the control without it.
            page->sidebar()->setFocus(Qt::TabFocusReason);
            const QImage plain = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            // Fatal, because without focus the two pictures could be equal for a reason that has
            // nothing to do with the ring.
            ASSERT_TRUE(control->hasFocus());
            EXPECT_NE(control->grab().toImage(), plain) << control->metaObject()->className() << " dark " << dark;
        }
    }
    Theme::instance().setDark(wasDark);
}
