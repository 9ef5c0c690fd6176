// The page clicked and typed through under the offscreen platform, against the real engine.
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/breadcrumb.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/search_box.h"
#include "explorer/widgets/sidebar.h"
#include "explorer/widgets/tab_strip.h"
#include "files/entry_model.h"
#include "files/file_clipboard.h"
#include "files/file_operations.h"
#include "files/file_views.h"
#include "files/files_pane_state.h"
#include "files/widgets/files_pane.h"
#include "preview/widgets/opened_files_watcher.h"
#include "shell/explorer_app.h"
#include "test_support.h"
#include "ui/message_bar.h"
#include "ui/name_dialog.h"
#include "ui/tool_button.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace pellara;

namespace {

// Shows a real page on a small temporary home folder and drives it with mouse and key events, or
// through its state where the input is not the point. Listings come from the engine process, so
// results have to be waited for.
class RealPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp() keeps the test body from running, so no test goes on
        // without an engine.
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        home = dir.path();
        // Set before the page is built, which is to open on this folder.
        qputenv("HOME", home.toUtf8());
        QDir(home).mkpath("Documents/Projetos");
        // This folder holds nothing but a dot file, for the test of hidden entries. With hidden
        // entries off, the home lists two folders and one file.
        QDir(home).mkpath("só ocultos");
        test::writeFile(home + "/só ocultos/.env", "A=1");
        test::writeFile(home + "/Documents/notas \"um\".txt", "oi");
        test::writeFile(home + "/leia.md", "x");
        window.resize(1280, 780);
        page = new ExplorerPage(&window);
        // The window has no layout, so the page does not take its size by itself.
        page->resize(window.size());
        window.show();
        settle();
    }
    // Waits until there is a files pane and it has left "pending". That does not tell which
    // listing arrived, so tests that care about the contents call expectShown() as well. A timeout
    // fails the test but returns from this helper alone.
    void settle()
    {
        ASSERT_TRUE(pellara::test::waitUntil(
            [&] { return page->filesPane() && page->filesPane()->shownState() != QLatin1String("pending"); }));
    }
    // Listings arrive asynchronously: wait for the expected names, then compare.
    void expectShown(const QStringList& names)
    {
        (void)pellara::test::waitUntil([&] { return shownNames() == names; });
        // The result of the wait is dropped because this comparison decides, and on a timeout it
        // prints both lists.
        EXPECT_EQ(shownNames(), names);
    }
    // Names in the order of the rows, including the children of folders opened in the tree. An
    // index in this list is therefore also the row number for itemRect().
    QStringList shownNames()
    {
        QStringList out;
        for (const FileEntry& e : page->filesPane()->state().visible())
            out << e.name;
        return out;
    }
    void doubleClick(const QString& name)
    {
        const qsizetype i = shownNames().indexOf(name);
        ASSERT_GE(i, 0) << name.toStdString();
        QWidget* view = page->filesPane()->itemView();
        const QPoint at = page->filesPane()->itemRect(int(i)).center();
        // Item views get their mouse events on the viewport, and itemRect() is in its coordinates.
        // A plain click comes first, as it does in a real double click.
        QTest::mouseClick(static_cast<QAbstractScrollArea*>(view)->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(static_cast<QAbstractScrollArea*>(view)->viewport(), Qt::LeftButton, {}, at);
    }
    // Declared before the window, so the window and the page in it are destroyed before the folder
    // is removed from disk.
    QTemporaryDir dir;
    QString home;
    QWidget window;
    ExplorerPage* page = nullptr;
};

} // namespace

TEST_F(RealPage, DoubleClickEntersAFolderAndBackReturns)
{
    // Folders come first, then files, by name within each group.
    expectShown({ "Documents", "só ocultos", "leia.md" });
    doubleClick("Documents");
    settle();
    EXPECT_EQ(page->state().currentTab().path, home + "/Documents");
    expectShown({ "Projetos", "notas \"um\".txt" });
    EXPECT_EQ(QApplication::focusWidget(), page->filesPane()->itemView()); // the keys go on in the new folder
    EXPECT_EQ(page->tabStrip()->count(), 1);
    // Toolbar buttons are found by their full label, shortcut included, so a changed label makes
    // this lookup return null.
    ToolButton* back = page->toolbar()->button(QStringLiteral("Voltar (Ctrl+[)"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(page->toolbar()->button(QStringLiteral("AirDrop"))); // it could only fail on Linux
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->state().currentTab().path, home);
    // Going back used up the one history entry, so the button is off again.
    EXPECT_FALSE(page->toolbar()->button(QStringLiteral("Voltar (Ctrl+[)"))->isEnabled());
}

// A link to a folder lists and opens as a folder under the link's own path; a broken link is
// a file that says so.
TEST_F(RealPage, ALinkedFolderOpensUnderItsOwnPath)
{
    // The first argument is the target and the second the new link. The links are made after the
    // page has listed the home, hence the reload below.
    ASSERT_TRUE(QFile::link(home + "/Documents", home + "/atalho"));
    ASSERT_TRUE(QFile::link(home + "/nao-existe", home + "/quebrado"));
    page->state().reload();
    // The link to a folder is sorted among the folders and the broken one among the files, so they
    // stand at rows 0 and 4.
    expectShown({ "atalho", "Documents", "só ocultos", "leia.md", "quebrado" });
    const QList<FileEntry> shown = page->filesPane()->state().visible();
    EXPECT_TRUE(shown.at(0).isDir);
    EXPECT_TRUE(shown.at(0).isLink);
    EXPECT_EQ(shown.at(0).linkTarget, home + "/Documents");
    EXPECT_EQ(kindOf(shown.at(0)), QStringLiteral("Pasta (link)"));
    EXPECT_EQ(kindOf(shown.at(4)), QStringLiteral("Link quebrado"));

    doubleClick("atalho");
    settle();
    EXPECT_EQ(page->state().currentTab().path, home + "/atalho");
    expectShown({ "Projetos", "notas \"um\".txt" });
    const QList<Crumb>& crumbs = page->toolbar()->breadcrumb()->crumbs();
    ASSERT_FALSE(crumbs.isEmpty());
    // The last crumb carries the link's name and path. A resolved path would have ended in
    // "Documents" here.
    EXPECT_EQ(crumbs.last(), (Crumb { QStringLiteral("atalho"), home + "/atalho" }));

    // The open action (the menu's "Abrir", and the keys bound to it) goes the same way.
    page->state().navigate(home);
    expectShown({ "atalho", "Documents", "só ocultos", "leia.md", "quebrado" });
    // Row 0 is the link because the wait above has already confirmed the whole order.
    page->filesPane()->state().openItem(page->filesPane()->state().visible().at(0));
    settle();
    EXPECT_EQ(page->state().currentTab().path, home + "/atalho");

}

TEST_F(RealPage, ClickSelectsOnPressAndArrowsMove)
{
    QWidget* view = page->filesPane()->itemView();
    auto* viewport = static_cast<QAbstractScrollArea*>(view)->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, page->filesPane()->itemRect(0).center());
    // Checked between press and release, as the selection must not wait for the button to come up.
    EXPECT_EQ(page->state().selection().paths(), QStringList { home + "/Documents" });
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, page->filesPane()->itemRect(0).center());
    // Shift extends the choice from row 0 to row 1, which makes two paths.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(page->state().selection().paths().size(), 2);
    // → on a closed folder in tree mode opens it in place.
    QTest::keyClick(view, Qt::Key_Up);
    // The first Up goes from row 1 to row 0 and this one has nowhere further to go, so the cursor
    // is surely on "Documents" when → is pressed.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return shownNames().contains("Projetos"); }));
    // The child is placed directly under its folder at row 0, ahead of the home's other entries.
    EXPECT_EQ(shownNames().indexOf("Projetos"), 1);
}

// The path field takes "~", "~/x", relative paths and "..", and says in a sentence why a
// path cannot be opened, leaving the folder and its history as they were.
TEST_F(RealPage, TypedPathsResolveOrSayWhyTheyCannotOpen)
{
    Breadcrumb* crumbs = page->toolbar()->breadcrumb();
    // Types a whole path and confirms it. Return closes the field at once, even for a path that is
    // refused afterwards, since the answer arrives later.
    auto type = [&](const QString& text) {
        crumbs->startEditing();
        EXPECT_TRUE(crumbs->editing());
        crumbs->field()->setText(text);
        QTest::keyClick(crumbs->field(), Qt::Key_Return);
        EXPECT_FALSE(crumbs->editing());
    };
    crumbs->startEditing();
    // Editing starts with the whole path selected, so typing replaces it.
    EXPECT_EQ(crumbs->field()->selectedText(), home);
    QTest::keyClick(crumbs->field(), Qt::Key_Escape);

    // The order matters, because relative entries start from the folder reached before: "Projetos"
    // is looked up in Documents, ".." returns there and "~" goes home. The spaces around the first
    // entry and the "./" and last slash of the final one are dropped.
    const struct {
        const char* typed;
        QString folder;
    } moves[] = {
        { "  ~/Documents  ", home + "/Documents" },
        { "Projetos", home + "/Documents/Projetos" },
        { "..", home + "/Documents" },
        { "~", home },
        { "./só ocultos/", home + "/só ocultos" },
    };
    for (const auto& m : moves) {
        type(QString::fromUtf8(m.typed));
        EXPECT_TRUE(pellara::test::waitUntil([&] { return page->state().currentTab().path == m.folder; }))
            << m.typed << " → " << page->state().currentTab().path.toStdString();
        settle();
    }
    // Taken after the moves above, as the state that a refused path must leave untouched.
    const QStringList history = page->state().currentTab().back;

    const struct {
        QString typed;
        QString sentence;
    } refused[] = {
        { "/nao/existe", QStringLiteral("A pasta “/nao/existe” não existe.") },
        { "~/leia.md", QStringLiteral("“%1/leia.md” é um arquivo, não uma pasta.").arg(home) },
    };
    for (const auto& r : refused) {
        // Emptied first, so that a sentence left from the case before cannot end the wait.
        MessageBar::instance().show(QString());
        type(r.typed);
        EXPECT_TRUE(pellara::test::waitUntil([&] { return MessageBar::instance().text() == r.sentence; }))
            << MessageBar::instance().text().toStdString();
        EXPECT_EQ(page->state().currentTab().path, home + "/só ocultos");
        EXPECT_EQ(page->state().currentTab().back, history);
    }

    // Escape leaves without navigating.
    crumbs->startEditing();
    crumbs->field()->setText("/");
    QTest::keyClick(crumbs->field(), Qt::Key_Escape);
    EXPECT_FALSE(crumbs->editing());
    EXPECT_EQ(page->state().currentTab().path, home + "/só ocultos");
}

// Every view lists names as people read them, not in the engine's byte order.
TEST_F(RealPage, NamesAreInNaturalOrderFoldersFirst)
{
    const QString folder = home + "/ordem";
    // Chosen so that byte order would give another result: "build 10" would come before "build 2",
    // and "Área de Trabalho" after "build" for its accented first letter.
    for (const char* sub : { "Projetos", "Área de Trabalho", "build 10", "build 2" })
        QDir(folder).mkpath(QString::fromUtf8(sub));
    for (const char* file : { "foto 10.jpg", "foto 2.jpg", "B.txt", "a.txt", "Zeta" })
        test::writeFile(folder + "/" + QString::fromUtf8(file), "x");
    page->state().navigate(folder);
    settle();
    expectShown({ "Área de Trabalho", "build 2", "build 10", "Projetos", "a.txt", "B.txt", "foto 2.jpg", "foto 10.jpg",
        "Zeta" });
    // The other view must give the same order, so the sorting cannot belong to the tree view
    // alone.
    page->state().setViewMode(ViewMode::icons);
    settle();
    expectShown({ "Área de Trabalho", "build 2", "build 10", "Projetos", "a.txt", "B.txt", "foto 2.jpg", "foto 10.jpg",
        "Zeta" });
}

TEST_F(RealPage, AFolderWithOnlyHiddenEntriesIsEmptyUntilHiddenAreShown)
{
    page->state().navigate(home + "/só ocultos");
    settle();
    EXPECT_EQ(page->filesPane()->shownState(), QStringLiteral("empty"));
    page->state().toggleHidden();
    // Compared without waiting, so the hidden entry has to come from the listing already there and
    // not from a new request.
    EXPECT_EQ(shownNames(), QStringList { ".env" });
}

TEST_F(RealPage, ShortcutsForTabsAndLayouts)
{
    // Key events go to the widget named in the call, and the shortcuts have to reach the page from
    // there, so the view is given the focus first.
    page->filesPane()->itemView()->setFocus();
    QTest::keyClick(page->filesPane()->itemView(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(page->tabStrip()->count(), 2);
    EXPECT_EQ(page->state().currentIndex(), 1);
    settle();
    QTest::keyClick(page->filesPane()->itemView(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(page->state().layout(), WorkspaceLayout::split);
    QTest::keyClick(page->filesPane()->itemView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(page->searchBox()->hasFocus());
    // Sent to the search box on purpose: the sidebar shortcut works even while a text field has
    // the focus.
    QTest::keyClick(page->searchBox(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(page->state().sidebarShown());
    // Closing a tab from its close control.
    QWidget* close = page->tabStrip()->tabWidgets().at(0)->findChild<QWidget*>("closeTab");
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(page->state().tabs().size(), 1);
}

TEST_F(RealPage, ClearingTheSearchBringsBackTheListing)
{
    page->searchBox()->setText("nada-parecido");
    // Return starts the search at once, without the typing pause that another test covers.
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    EXPECT_EQ(page->state().searchQuery(), QStringLiteral("nada-parecido"));
    settle();
    // Waits for the search's own outcome, since the listing shown earlier also satisfies settle().
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->filesPane()->shownState() == QLatin1String("empty"); }));
    EXPECT_EQ(page->filesPane()->emptyText(), QStringLiteral("Nenhum resultado"));
    // Emptying the box ends the search by itself, with no Return and no delay: the next line
    // checks it straight away.
    page->searchBox()->clear();
    EXPECT_TRUE(page->state().searchQuery().isEmpty());
    // The search's own empty state may still show before the listing comes back.
    expectShown({ "Documents", "só ocultos", "leia.md" });
}

// The search starts when typing pauses, without Return; a second query replaces the first.
TEST_F(RealPage, SearchesAsTheUserTypes)
{
    page->searchBox()->setFocus();
    QTest::keyClicks(page->searchBox(), "lei");
    // No Return is sent, so the query can change only through the pause in typing.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().searchQuery() == QLatin1String("lei"); }));
    // The arriving results must not take the focus, or the next letter would be lost to the list.
    EXPECT_TRUE(page->searchBox()->hasFocus());
    QTest::keyClicks(page->searchBox(), "a");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().searchQuery() == QLatin1String("leia"); }));
    EXPECT_EQ(page->searchBox()->text(), QStringLiteral("leia"));
    QTest::keyClick(page->searchBox(), Qt::Key_Return); // the same query: nothing new
    EXPECT_EQ(page->state().searchQuery(), QStringLiteral("leia"));
}

// Above the results, a line says how many were found, for what and where; a folder has none.
TEST_F(RealPage, ALineSaysWhatTheSearchFound)
{
    // One match lies in the searched folder and one in its subfolder. "pagar" finds both and "luz"
    // only this one, which gives the plural and the singular form of the line.
    test::writeFile(home + "/Documents/Projetos/pagar luz.txt", "x");
    test::writeFile(home + "/Documents/pagar água.txt", "x");
    page->state().navigate(home + "/Documents");
    settle();
    EXPECT_EQ(page->filesPane()->summaryText(), QString());
    // The line names the folder by its tab title, so the expected text is built from the same
    // title.
    const QString where = page->state().currentTab().title();
    const std::pair<const char*, QString> cases[] = {
        { "pagar", "2 resultados para 'pagar' em " + where },
        { "luz", "1 resultado para 'luz' em " + where },
        { "nada-parecido", "Nenhum resultado para 'nada-parecido' em " + where },
    };
    for (const auto& [query, line] : cases) {
        page->searchBox()->setText(query);
        QTest::keyClick(page->searchBox(), Qt::Key_Return);
        EXPECT_TRUE(pellara::test::waitUntil([&] { return page->filesPane()->summaryText() == line; }))
            << query << ": " << page->filesPane()->summaryText().toStdString();
    }
    page->searchBox()->clear();
    // The plain listing shows the match that lies directly in this folder, but not the one inside
    // Projetos.
    expectShown({ "Projetos", "notas \"um\".txt", "pagar água.txt" });
    EXPECT_EQ(page->filesPane()->summaryText(), QString());
}

// Each result tells its folder within the searched one, for the eye and for a screen reader.
TEST_F(RealPage, SearchResultsShowTheirFolder)
{
    test::writeFile(home + "/Documents/Projetos/pagar luz.txt", "x");
    test::writeFile(home + "/pagar água.txt", "x");
    page->searchBox()->setText("pagar");
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    expectShown({ "pagar água.txt", "pagar luz.txt" });
    // The roles are read from the view's model, since they are what the drawing and the screen
    // reader work from.
    auto* view = static_cast<QAbstractItemView*>(page->filesPane()->itemView());
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // A match directly in the searched folder has an empty folder text. The one two levels down
    // gets its path relative to that folder, "Documents/Projetos".
    EXPECT_EQ(model->index(0, 0).data(EntryModel::FolderRole).toString(), QString());
    EXPECT_EQ(model->index(1, 0).data(EntryModel::FolderRole).toString(), QStringLiteral("Documents/Projetos"));
    // Only the beginning is compared: the name, then the folder. What follows the comma is left
    // open.
    EXPECT_TRUE(
        model->index(1, 0).data(Qt::AccessibleTextRole).toString().startsWith("pagar luz.txt, em Documents/Projetos, "));
    page->searchBox()->clear();
    expectShown({ "Documents", "só ocultos", "leia.md", "pagar água.txt" });
    // The model was taken from the view before the search was cleared. Read again now, it must no
    // longer give a folder text.
    EXPECT_EQ(model->index(0, 0).data(EntryModel::FolderRole).toString(), QString());
}

// A right-click on an empty folder opens the background menu, as on a view's empty area.
TEST_F(RealPage, RightClickOnAnEmptyFolderOpensTheBackgroundMenu)
{
    // A file is put on the clipboard first, because the menu is expected to offer "Colar".
    page->state().operations().clipboard().set({ home + "/leia.md" }, false);
    page->state().navigate(home + "/Documents/Projetos");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->filesPane()->shownState() == QLatin1String("empty"); }));
    EXPECT_EQ(page->filesPane()->emptyText(), QStringLiteral("Pasta vazia"));
    // With no entries the centre of the pane is covered by the widget that says so and not by a
    // row, so the event goes to whatever widget lies there.
    QWidget* empty = page->filesPane()->childAt(page->filesPane()->rect().center());
    ASSERT_NE(empty, nullptr);
    const QPoint at = empty->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, empty->mapToGlobal(at));
    QApplication::sendEvent(empty, &event);
    QMenu* menu = nullptr;
    // The popup may open after sendEvent() has returned, so it is looked for repeatedly. The
    // assignment inside the condition keeps the menu that was found.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QStringList entries;
    // An action's text holds its shortcut after a tab character, so what is compared is the part
    // before it.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text().section('\t', 0, 0);
    for (const char* expected : { "Nova pasta", "Novo arquivo", "Colar", "Abrir no terminal", "Copiar caminho" })
        EXPECT_TRUE(entries.contains(QString::fromUtf8(expected)))
            << expected << " in " << entries.join(", ").toStdString();
    // Closed by hand, as an open popup would take the input meant for later steps.
    menu->close();
}

// The menu key opens the menu of the chosen item, keeping the choice.
TEST_F(RealPage, TheMenuKeyOpensTheMenuOfTheChosenItem)
{
    page->state().selection().set({ home + "/leia.md" });
    auto* view = page->filesPane()->itemView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    // The event says Keyboard, and its position is just the middle of the view. The menu must
    // follow the chosen item and not whatever lies at that point.
    QContextMenuEvent event(
        QContextMenuEvent::Keyboard, view->rect().center(), view->mapToGlobal(view->rect().center()));
    QApplication::sendEvent(view, &event);
    QMenu* menu = nullptr;
    ASSERT_TRUE(pellara::test::waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text().section('\t', 0, 0);
    // Renaming needs an item, so this entry tells the item's menu from the background one.
    EXPECT_TRUE(entries.contains("Renomear")) << entries.join(", ").toStdString();
    EXPECT_TRUE(page->state().selection().containsPath(home + "/leia.md"));
    menu->close();
}

TEST_F(RealPage, SelectingTheCurrentTabAgainEmptiesTheSearchBox)
{
    page->searchBox()->setText("leia");
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    EXPECT_EQ(page->state().searchQuery(), QStringLiteral("leia"));
    settle();
    // The page has a single tab, so this click selects the one already current. It still ends the
    // search and empties the box.
    QTest::mouseClick(page->tabStrip()->tabWidgets().at(0), Qt::LeftButton);
    EXPECT_TRUE(page->state().searchQuery().isEmpty());
    EXPECT_EQ(page->searchBox()->text(), QString());
    settle();
    expectShown({ "Documents", "só ocultos", "leia.md" });

    // Text typed but not yet searched for stays while the page redraws.
    page->searchBox()->setText("Docu");
    page->state().toggleHidden();
    EXPECT_EQ(page->searchBox()->text(), QStringLiteral("Docu"));
}

// The grid lays its cells out in the viewport less room for the vertical scroll bar, which it
// keeps whether or not the bar is shown; the navigator counts the columns drawn there.
TEST_F(RealPage, IconGridColumnsFollowTheWidth)
{
    // Forty files named f00.txt to f39.txt, with the number padded to two digits. With the home's
    // own two folders and one file that makes 43 entries.
    for (int i = 0; i < 40; ++i)
        test::writeFile(home + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    page->state().setViewMode(ViewMode::icons);
    page->state().reload();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return shownNames().size() == 43; }));
    FilesPane* pane = page->filesPane();
    auto* grid = static_cast<QAbstractItemView*>(pane->itemView());
    // Asked of the style, as the bar's thickness differs between styles and the widths below have
    // to allow for it.
    const int barRoom = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    // The cases lie on both sides of a change: 384 gives 3 columns and 385 gives 4, 640 gives 5
    // and 642 gives 6. The count is the width divided by 128, rounded up, so 1000 gives 8.
    const struct {
        int layoutWidth;
        int columns;
    } cases[] = { { 100, 1 }, { 1000, 8 }, { 128 * 3, 3 }, { 128 * 3 + 1, 4 }, { 128 * 5, 5 }, { 128 * 5 + 2, 6 } };
    for (const auto& c : cases) {
        // Adds back what the grid takes off before it places cells, so that layoutWidth is the
        // width left for the columns.
        const int width = c.layoutWidth + 24 + barRoom;
        grid->setFixedWidth(width);
        // The grid lays its columns out when it is resized to the new width.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return grid->width() == width; })) << c.layoutWidth;
        EXPECT_EQ(pane->state().nav().columns(), c.columns) << c.layoutWidth;
        // Carries out a layout that may still be pending, so that the rectangles read below belong
        // to the new width.
        grid->doItemsLayout();
        int drawn = 0;
        // Counts the items that share the first one's top edge, which is the first row as drawn.
        // The limit of 43 keeps it from asking for an item past the end.
        while (drawn < 43 && pane->itemRect(drawn).top() == pane->itemRect(0).top())
            ++drawn;
        EXPECT_EQ(drawn, c.columns) << c.layoutWidth;
    }
}

// A visit to another section discards the files pane as it was: coming back, by the sidebar
// or by the tab, shows the folder with no tree folder open and no keyboard cursor.
TEST_F(RealPage, AReturnFromAnotherSectionShowsAFreshPane)
{
    const QList<SidebarEntry>& rows = page->state().sidebarRows();
    // Found by its destination and not by a fixed index, because the rows shift with the user
    // folders that exist.
    int space = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).dest == Dest::space)
            space = i;
    ASSERT_GE(space, 0);
    // Two ways back to the same folder: row 1 is the home row, and tab 0 is the tab that was
    // current all along.
    const struct {
        const char* way;
        std::function<void()> back;
    } cases[] = {
        { "sidebar", [&] { page->state().onSidebar(1); } },
        { "tab", [&] { page->state().selectTab(0); } },
    };
    for (const auto& c : cases) {
        expectShown({ "Documents", "só ocultos", "leia.md" });
        FilesPaneState& pane = page->filesPane()->state();
        // A copy, as the list it comes from changes when the folder is opened, and the entry is
        // needed again after the return.
        const FileEntry documents = pane.visible().first();
        pane.tree().toggle(documents);
        // The three entries of the home plus the two inside Documents.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return shownNames().size() == 5; })) << c.way;
        QTest::keyClick(page->filesPane()->itemView(), Qt::Key_Down);
        // Makes sure there is a cursor to lose; otherwise the last check of the loop would prove
        // nothing.
        ASSERT_TRUE(pane.nav().cursor().has_value()) << c.way;

        page->state().onSidebar(space);
        ASSERT_EQ(page->state().section(), Dest::space);
        c.back();
        ASSERT_EQ(page->state().section(), Dest::files);
        settle();
        expectShown({ "Documents", "só ocultos", "leia.md" });
        EXPECT_FALSE(pane.tree().isOpen(documents)) << c.way;
        EXPECT_EQ(pane.nav().cursor(), std::nullopt) << c.way;
    }
}

// ↓ and ↑ in the icons grid of the page at its first size move to the cell drawn below and
// back, with the details panel shown and hidden.
TEST_F(RealPage, IconGridArrowsMoveToTheCellDrawnBelow)
{
    for (int i = 0; i < 40; ++i)
        test::writeFile(home + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    page->state().setViewMode(ViewMode::icons);
    page->state().reload();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return shownNames().size() == 43; }));
    FilesPane* pane = page->filesPane();
    auto* grid = static_cast<QAbstractItemView*>(pane->itemView());
    for (const bool details : { true, false }) {
        const int before = grid->width();
        // Toggles only if needed, so the loop works whichever way the panel starts out.
        if (page->state().detailsShown() != details)
            page->state().toggleDetails();
        // Hiding the panel has to widen the grid, and the arrows are tested after that has
        // happened. With the panel shown there is no such change to wait for.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return details || grid->width() > before; }));
        grid->doItemsLayout();
        // With nothing chosen, the first ↓ lands on the first cell and the second one moves down a
        // row.
        page->state().selection().clear();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down); // the first cell
        QTest::keyClick(grid, Qt::Key_Down);
        const QList<FileEntry> chosen = pane->state().chosen();
        ASSERT_EQ(chosen.size(), 1);
        const int below = int(pane->state().visible().indexOf(chosen.first()));
        // The same left edge and a greater top mean the cell straight below, judged by what is
        // drawn and not by a column count.
        EXPECT_EQ(pane->itemRect(below).left(), pane->itemRect(0).left()) << "details " << details;
        EXPECT_GT(pane->itemRect(below).top(), pane->itemRect(0).top()) << "details " << details;
        EXPECT_GE(below, 4) << "details " << details; // a grid, not a column
        QTest::keyClick(grid, Qt::Key_Up);
        // value(0) gives an empty entry when nothing is chosen, so that case fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(pane->state().chosen().value(0).path, pane->state().visible().first().path);
    }
}

// The toolbar's "Novo" menu pops up and returns; its entry opens the name dialog.
TEST_F(RealPage, TheNewMenuPopsUpWithoutWaiting)
{
    ToolButton* add = page->toolbar()->button(QStringLiteral("Nova pasta ou arquivo"));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    // Asked for without any waiting: a menu that ran its own event loop would have held the click
    // above until it was closed.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr); // open, and the click's handling is over
    QAction* folder = menu->actions().value(0);
    ASSERT_TRUE(folder && folder->text().startsWith(QStringLiteral("Nova pasta")));
    // Turns null when the menu is deleted, which is how the end of the test can tell deleted from
    // merely hidden.
    QPointer<QMenu> gone(menu);
    // The entry is clicked at its place inside the menu, since actions have no widget of their own
    // here.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(folder).center());
    NameDialog* dialog = nullptr;
    ASSERT_TRUE(pellara::test::waitUntil([&] { return (dialog = window.findChild<NameDialog*>()) && dialog->isVisible(); }));
    // The field starts with a proposed name, ready to be accepted or typed over.
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Nova pasta"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Both the menu and the dialog must be destroyed after the cancel. Without that, each use of
    // the button would leave another pair behind in the window.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return gone.isNull() && !window.findChild<NameDialog*>(); }));
}

// The sidebar offers only the user folders that exist: this home has Documents alone, and
// its row opens it.
TEST_F(RealPage, TheSidebarLeavesOutMissingUserFolders)
{
    Sidebar* sidebar = page->sidebar();
    QStringList labels;
    for (const SidebarEntry& row : sidebar->rows())
        labels << row.label;
    // There is no row for the desktop or the downloads, so Documents moves up to row 2, the one
    // clicked below.
    EXPECT_EQ(labels.mid(0, 4), (QStringList { "Favoritos", "Início", "Documentos", "Locais" }));
    QTest::mouseClick(sidebar, Qt::LeftButton, {}, sidebar->rowRect(2).center());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().currentTab().path == home + "/Documents"; }));
}

// A folder opened with the mouse from a crumb, a sidebar row, "+" or a tab gives the keys to
// the new rows at once; a field being typed in keeps them.
TEST_F(RealPage, TheFilesTakeTheKeysAfterAFolderIsOpenedWithTheMouse)
{
    Sidebar* sidebar = page->sidebar();
    auto rowOf = [&](const QString& label) {
        for (int i = 0; i < sidebar->rows().size(); ++i)
            if (sidebar->rows().at(i).label == label)
                return i;
        return -1;
    };
    const QString docs = home + "/Documents";
    // Every case starts in Documents. The crumb and the sidebar row lead home, where Documents is
    // the first entry; the two tab cases stay in Documents, where Projetos is. The last case needs
    // the tab opened by the one before it, so their order counts.
    const struct {
        const char* what;
        QString opened;
        QString first;
        std::function<void()> click;
    } cases[] = {
        { "crumb", home, docs,
            [&] {
                QPushButton* crumb = nullptr;
                // Crumbs are told apart by their tooltip, which holds the full path; the text on
                // the button may be shorter.
                for (auto* b : page->toolbar()->breadcrumb()->findChildren<QPushButton*>())
                    if (b->toolTip() == home)
                        crumb = b;
                // A failed assertion leaves just this lambda. The test then stops at the wait for
                // a new pane.
                ASSERT_TRUE(crumb);
                QTest::mouseClick(crumb, Qt::LeftButton);
            } },
        { "sidebar row", home, docs,
            [&] {
                const int row = rowOf(QStringLiteral("Início"));
                ASSERT_GE(row, 0);
                QTest::mouseClick(sidebar, Qt::LeftButton, {}, sidebar->rowRect(row).center());
            } },
        { "new tab", docs, docs + "/Projetos",
            [&] {
                auto* plus = page->tabStrip()->findChild<QWidget*>(QStringLiteral("newTab"));
                ASSERT_TRUE(plus);
                QTest::mouseClick(plus, Qt::LeftButton);
            } },
        { "tab", docs, docs + "/Projetos",
            [&] {
                ASSERT_GE(page->tabStrip()->count(), 2);
                QTest::mouseClick(page->tabStrip()->tabWidgets().at(0), Qt::LeftButton);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page->state().navigate(docs);
        settle();
        // Puts the focus away from the files, so that finding it there later must be the result of
        // the click.
        sidebar->setFocus(Qt::MouseFocusReason); // the mouse was elsewhere
        // The tab cases open the folder that is already shown, so the path cannot tell when the
        // change has happened. The pane's identity can.
        const QString before = page->state().paneIdentity();
        c.click();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().paneIdentity() != before; }));
        settle();
        EXPECT_EQ(page->state().currentTab().path, c.opened);
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->filesPane()->shownState() == QLatin1String("items"); }));
        EXPECT_EQ(QApplication::focusWidget(), page->filesPane()->itemView());
        page->state().selection().clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // A single ↓ must choose the first entry, which shows both that the keys reach the new
        // rows and that no cursor was carried over.
        EXPECT_EQ(page->state().selection().paths(), QStringList { c.first });
    }

    // The other side of the rule: here the folder changes while the user is in a text field, and
    // the focus must stay there.
    page->searchBox()->setFocus();
    page->state().navigate(home);
    settle();
    EXPECT_TRUE(page->searchBox()->hasFocus());
}

TEST(Toolbar, CompactBelow980AndTheTerminalsBadge)
{
    FilesToolbar bar;
    FilesToolbarData data;
    data.path = "/";
    data.home = "/home/u";
    // Ten is the first count with two digits. The badge shortens it to "9+", while the button's
    // label still gives the full number.
    data.terminals = 10;
    data.runningTerminals = 1;
    data.setLayout = [](WorkspaceLayout) {};
    bar.setData(data);
    // 979 and 980 are the two sides of the limit, so the compact form ends at exactly 980.
    bar.resize(979, 52);
    bar.show();
    EXPECT_TRUE(bar.compact());
    bar.resize(980, 52);
    EXPECT_FALSE(bar.compact());
    ToolButton* terminals = bar.button("Apenas Terminais (Ctrl+Shift+`) · 10 ativos");
    ASSERT_TRUE(terminals);
    EXPECT_EQ(terminals->badge(), QStringLiteral("9+"));
    // The path is "/", which has no parent to go to.
    EXPECT_FALSE(bar.button("Pasta acima (Ctrl+↑)")->isEnabled());
    data.layout = WorkspaceLayout::split;
    // The changed data has to be handed over again. In the split layout the terminals are on view,
    // and the badge is empty though their number is the same.
    bar.setData(data);
    EXPECT_EQ(bar.button("Apenas Terminais (Ctrl+Shift+`) · 10 ativos")->badge(), QString());
}

// Folders handed over by the desktop: the first at start takes the untouched start tab, later
// ones (and any once the tab was used) open in new tabs.
TEST(HandedFolders, TheFirstAtStartTakesTheStartTabLaterOnesGetTabsOfTheirOwn)
{
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    for (const char* name : { "a", "b", "c" })
        QDir(dir.path()).mkpath(name);
    QWidget window;
    auto* app = new ExplorerApp(&window);
    window.show();
    auto* page = app->findChild<ExplorerPage*>();
    auto* watcher = app->findChild<OpenedFilesWatcher*>();
    ASSERT_TRUE(page && watcher);
    // Both folders come in one call, while the start tab is untouched: the first replaces its
    // folder and the second opens a tab, which makes two and not three.
    watcher->_open({ dir.path() + "/a", dir.path() + "/b" });
    ASSERT_EQ(page->state().tabs().size(), 2);
    EXPECT_EQ(page->state().tabs().at(0).path, dir.path() + "/a");
    EXPECT_EQ(page->state().tabs().at(1).path, dir.path() + "/b");
    // Going back to the first tab shows that a used tab is not taken over, even when it is the
    // current one: "/c" gets a third tab and becomes current.
    page->state().selectTab(0);
    watcher->_open({ dir.path() + "/c" });
    ASSERT_EQ(page->state().tabs().size(), 3);
    EXPECT_EQ(page->state().tabs().at(0).path, dir.path() + "/a");
    EXPECT_EQ(page->state().currentTab().path, dir.path() + "/c");
}

// In the app's window each section but the files shows a page of its own, built when the
// section is shown and dropped when another one is.
TEST(SectionPages, EachSectionShowsItsOwnPageAndOnlyThatOne)
{
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    QWidget window;
    window.resize(1280, 780);
    auto* app = new ExplorerApp(&window);
    window.show();
    auto* page = app->findChild<ExplorerPage*>();
    ASSERT_TRUE(page);
    // Pages are known by their class name with its namespace. The files section is left out
    // because it has no such page, so its key must not be looked up here.
    const std::map<Dest, QString> pageClass = { { Dest::drive, "pellara::drive::DrivePage" },
        { Dest::servers, "pellara::ServersPage" }, { Dest::space, "pellara::SpacePage" },
        { Dest::env, "pellara::EnvPage" }, { Dest::cleanup, "pellara::CleanupPage" },
        { Dest::docker, "pellara::DockerPage" }, { Dest::simulators, "pellara::SimulatorsPage" },
        { Dest::trash, "pellara::TrashPage" } };
    // Collects every known page found anywhere under the explorer page. One that was not dropped
    // would appear as a second name and break the comparison.
    const auto shownPages = [&] {
        QStringList out;
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            const QString name = QString::fromLatin1(w->metaObject()->className());
            for (const auto& [dest, known] : pageClass)
                if (name == known)
                    out << name;
        }
        return out;
    };
    const QList<SidebarEntry>& rows = page->state().sidebarRows();
    QList<Dest> seen;
    for (int row = 0; row < rows.size(); ++row) {
        // Headings have no destination and open nothing.
        if (!rows[row].dest)
            continue;
        page->state().onSidebar(row);
        const Dest dest = *rows[row].dest;
        // The files case is decided first, since at() would throw for a key that is not in the
        // map.
        const QStringList expected = dest == Dest::files ? QStringList() : QStringList { pageClass.at(dest) };
        EXPECT_EQ(shownPages(), expected) << rows[row].label.toStdString();
        seen << dest;
    }
    // The loop above tests the sections that have a row. This makes sure that none of the listed
    // pages was passed over for lack of one.
    for (const auto& [dest, name] : pageClass)
        EXPECT_TRUE(seen.contains(dest)) << name.toStdString();
}
