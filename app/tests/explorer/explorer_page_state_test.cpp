// The explorer page's rules without a window: navigation, history, tabs, sidebar, layouts,
// terminals, search and the columns root.
#include "core/async.h"
#include "explorer/explorer_page_state.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Stands in for the terminal manager and turns the calls that change something into lines of text,
// so a test can compare their order and arguments in one list.
struct RecordingTerminals : TerminalManagerInterface {
    QStringList calls;
    // Both the number of terminals and the next index: add() returns the value from before the
    // increment, so the first terminal is 0 and count() is then 1.
    int n = 0;
    int add(const QString& folder, std::optional<bool> follow) override
    {
        // The optional has three outcomes, kept apart in the log: true gives "follow", false gives
        // "stay" and an unset value gives "default". add("/srv", std::nullopt) logs "add /srv
        // default".
        calls << QStringLiteral("add %1 %2").arg(folder, follow ? (*follow ? "follow" : "stay") : "default");
        return n++;
    }
    void rename(int t, const QString& name) override { calls << QStringLiteral("rename %1 %2").arg(t).arg(name); }
    void send(int t, const QString& text) override { calls << QStringLiteral("send %1 %2").arg(t).arg(text); }
    int count() const override { return n; }
    int runningCount() const override { return 0; }
};

// Builds a page state on two fake fetch functions that note the request and answer with an empty
// list, so the tests look at which folder or search was asked for, not at entries.
class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the state is constructed and started, so that either step finds this home.
        // The folder isn't expected to exist on the machine.
        qputenv("HOME", "/Users/demo");
        // Assigning a new object here lets a test call SetUp() again for a fresh state. terminals
        // and driveStarts are not reset by that.
        state = std::make_unique<ExplorerPageState>(
            [this](const QString& p) {
                // Listings are logged as the bare path and searches as "search folder query", in
                // the same list, so a test can tell them apart and see which came last.
                fetches << p;
                return readyFuture(QList<FileEntry>());
            },
            [this](const QString& folder, const QString& q) {
                fetches << QStringLiteral("search %1 %2").arg(folder, q);
                return readyFuture(QList<FileEntry>());
            },
            terminals, [this] { ++driveStarts; });
        state->start();
        // Drops the listing that start() asked for, so a test can expect an empty log until its
        // own first action.
        fetches.clear();
    }
    const ExplorerTab& tab() const { return state->currentTab(); }
    // Finds the first row with this label, headings included, and returns -1 when there is none.
    // The labels are the Portuguese ones the user sees.
    int rowOf(const QString& label) const
    {
        const QList<SidebarEntry>& rows = state->sidebarRows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).label == label)
                return i;
        return -1;
    }
    QStringList fetches;
    // Declared before state, and so destroyed after it: the state is given this object and calls
    // it later, when a terminal is opened.
    RecordingTerminals terminals;
    int driveStarts = 0;
    std::unique_ptr<ExplorerPageState> state;
};

} // namespace

TEST_F(Page, StartsAtHomeAndStartsTheDriveOnceAfterTheFirstListing)
{
    EXPECT_EQ(tab().path, QStringLiteral("/Users/demo"));
    EXPECT_EQ(state->tabs().size(), 1);
    // Row 0 is the heading "Favoritos", so the home row is row 1.
    EXPECT_EQ(state->selectedRow(), 1);
    EXPECT_EQ(state->viewMode(), ViewMode::tree);
    // The start of the drive follows the first listing through the event loop, so it is waited for
    // and not expected right after start().
    ASSERT_TRUE(pellara::test::waitUntil([&] { return driveStarts == 1; }));
    state->reload();
    test::await(state->listing()); // the reload's listing has been handed out
    // Delivers what the reload may have queued. Without this, a second start of the drive could
    // still be waiting when the count is compared.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(driveStarts, 1);
}

// One trailing slash is taken off and an empty path becomes the root. "/opt//" therefore ends as
// "/opt/", not "/opt".
TEST_F(Page, NavigateCleansThePath)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = { { "/Users/demo/", "/Users/demo" }, { "/", "/" }, { "", "/" }, { "/opt//", "/opt/" } };
    // Leaves home first, so that the first case, "/Users/demo/", is a real move. From home it
    // would be the same folder and record nothing.
    state->navigate("/");
    for (const auto& c : cases) {
        state->navigate(QString::fromUtf8(c.given));
        EXPECT_EQ(tab().path, QString::fromUtf8(c.shown)) << c.given;
    }
    // The empty path recorded nothing.
    EXPECT_EQ(tab().back, (QStringList { "/Users/demo", "/", "/Users/demo", "/" }));
}

// A navigation is skipped when the path is the same and the files section is shown. With another
// section on view the same path counts as a move.
TEST_F(Page, SameFolderInFilesDoesNothingButFromAnotherSectionIsRecorded)
{
    state->navigate("/Users/demo");
    EXPECT_TRUE(tab().back.isEmpty());
    EXPECT_TRUE(fetches.isEmpty());
    state->onSidebar(rowOf("Pellara Drive"));
    EXPECT_EQ(state->section(), Dest::drive);
    state->navigate("/Users/demo");
    EXPECT_EQ(state->section(), Dest::files);
    // The entry equals the path now shown, because what was left was the other section with this
    // same folder behind it.
    EXPECT_EQ(tab().back, QStringList { "/Users/demo" });
    // A single fetch also shows that going to the drive section did not list a folder through this
    // function.
    EXPECT_EQ(fetches, QStringList { "/Users/demo" });
}

TEST_F(Page, HistoryMovesAndBackThenNavigateEmptiesForward)
{
    state->navigate("/a");
    state->navigate("/a/b");
    state->back();
    EXPECT_EQ(tab().path, QStringLiteral("/a"));
    // Going back puts the folder just left on the forward list, from which forward() takes it
    // again.
    EXPECT_EQ(tab().forward, QStringList { "/a/b" });
    state->forward();
    EXPECT_EQ(tab().path, QStringLiteral("/a/b"));
    state->back();
    state->navigate("/c");
    EXPECT_TRUE(tab().forward.isEmpty());
    // Before "/c" the tab stood on "/a" with "/a/b" ahead. The navigation pushes "/a" on the back
    // list and drops "/a/b" for good.
    EXPECT_EQ(tab().back, (QStringList { "/Users/demo", "/a" }));
    // Moves at the ends do nothing.
    state->forward();
    EXPECT_EQ(tab().path, QStringLiteral("/c"));
}

TEST_F(Page, UpGoesToTheParentAndStopsAtRoot)
{
    state->navigate("/Users");
    state->up();
    EXPECT_EQ(tab().path, QStringLiteral("/"));
    EXPECT_FALSE(state->canUp());
    // Going up is recorded like any other navigation, so Back returns to the child folder.
    EXPECT_EQ(tab().back.last(), QStringLiteral("/Users"));
    // The size is taken at the root to show that up() there leaves the history alone instead of
    // recording "/" again.
    const qsizetype history = tab().back.size();
    state->up();
    EXPECT_EQ(tab().back.size(), history);
    state->navigate("/Users/demo/x");
    state->up();
    EXPECT_EQ(tab().path, QStringLiteral("/Users/demo"));
}

// The tabs A, B and C show /a, /b and /c. In these cases the new index is the old one, limited to
// the last tab left: current 2 becomes 1 once two tabs remain, while current 1 stays 1 and so now
// points at C.
TEST_F(Page, ClosingTabsLeftAndRightOfTheCurrentOne)
{
    const struct {
        int current;
        int close;
        QStringList left;
        int newCurrent;
    } cases[] = {
        { 2, 0, { "/b", "/c" }, 1 }, // C current, close A: C stays current
        { 1, 0, { "/b", "/c" }, 1 }, // B current, close A: C becomes current
        { 2, 2, { "/a", "/b" }, 1 }, // closing the current last tab: its left neighbour
        { 0, 2, { "/a", "/b" }, 0 },
    };
    for (const auto& c : cases) {
        // The loop needs a new state for each case, as the case before has already closed a tab.
        SetUp();
        state->navigate("/a");
        state->newTab();
        state->navigate("/b");
        state->newTab();
        state->navigate("/c");
        state->selectTab(c.current);
        // A selection is put in place so that its absence afterwards means something. It goes even
        // when the closed tab was not the current one.
        state->selection().set({ QStringLiteral("/x") });
        state->closeTab(c.close);
        QStringList left;
        for (const ExplorerTab& t : state->tabs())
            left << t.path;
        EXPECT_EQ(left, c.left) << c.current << c.close;
        EXPECT_EQ(state->currentIndex(), c.newCurrent) << c.current << c.close;
        EXPECT_TRUE(state->selection().isEmpty());
    }
    // The last tab cannot be closed: the call is accepted and the count stays 1.
    SetUp();
    state->closeTab(0);
    EXPECT_EQ(state->tabs().size(), 1);
}

TEST_F(Page, NewTabOpensTheSameFolderWithNoHistory)
{
    state->navigate("/a");
    state->selection().set({ QStringLiteral("/a/f") });
    fetches.clear();
    state->newTab();
    EXPECT_EQ(state->currentIndex(), 1);
    EXPECT_EQ(tab().path, QStringLiteral("/a"));
    EXPECT_TRUE(tab().back.isEmpty());
    EXPECT_TRUE(state->selection().isEmpty());
    // The new tab asks for its folder again, although the tab it came from shows the same one.
    EXPECT_EQ(fetches, QStringList { "/a" });
    EXPECT_EQ(tab().title(), QStringLiteral("a"));
    state->navigate("/");
    // The root has no last path component to use as a title, so it gets the name its sidebar row
    // carries.
    EXPECT_EQ(tab().title(), QStringLiteral("Este computador"));
}

// The query in force and the text in the box are separate: newTab() carries the query over, but
// the box text belongs to the tab.
TEST_F(Page, SearchIsClearedBySelectingATabButKeptByNewTab)
{
    state->search("notas");
    EXPECT_EQ(fetches, QStringList { "search /Users/demo notas" });
    EXPECT_EQ(state->searchBoxText(), QStringLiteral("notas"));
    state->newTab();
    EXPECT_EQ(state->searchQuery(), QStringLiteral("notas"));
    EXPECT_EQ(fetches.last(), QStringLiteral("search /Users/demo notas"));
    EXPECT_TRUE(state->searchBoxText().isEmpty()); // the new tab's own box
    state->selectTab(0);
    state->search("notas");
    EXPECT_EQ(state->searchBoxText(), QStringLiteral("notas"));
    // Tab 0 is already the current one. Selecting it still ends the search and asks for the plain
    // listing.
    state->selectTab(0);
    EXPECT_TRUE(state->searchQuery().isEmpty());
    EXPECT_EQ(fetches.last(), QStringLiteral("/Users/demo"));
    // The same query again does not reload.
    const qsizetype n = fetches.size();
    // After the tab was selected the query is already empty, so an empty search is the same query
    // and asks for nothing.
    state->search("");
    EXPECT_EQ(fetches.size(), n);
    state->search("x");
    state->navigate("/a");
    EXPECT_TRUE(state->searchQuery().isEmpty());
}

TEST_F(Page, SidebarHeadingsAndSections)
{
    // The home folder (/Users/demo) does not exist here: no user folders' rows.
    const QList<SidebarEntry>& rows = state->sidebarRows();
    // Ten rows can be selected; the other three, 0, 2 and 7, are headings. A home with its user
    // folders present would have more rows and shift these indexes.
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows.at(4).label, QStringLiteral("Lixeira"));
    EXPECT_EQ(rows.at(4).dest, Dest::trash);
    EXPECT_EQ(state->selectableRows(), (QList<int> { 1, 3, 4, 5, 6, 8, 9, 10, 11, 12 }));
    // A heading takes the click without any effect: the selected row, the section and the fetch
    // log stay as they were.
    state->onSidebar(rowOf("Recursos"));
    EXPECT_EQ(state->selectedRow(), 1);
    EXPECT_EQ(state->section(), Dest::files);
    EXPECT_TRUE(fetches.isEmpty());
    state->onSidebar(rowOf("Espaço"));
    EXPECT_EQ(state->section(), Dest::space);
    // Going to another section leaves the tab's folder alone, so a return finds it again.
    EXPECT_EQ(tab().path, QStringLiteral("/Users/demo"));
    const int computer = rowOf("Este computador");
    state->onSidebar(computer);
    EXPECT_EQ(state->section(), Dest::files);
    EXPECT_EQ(tab().path, QStringLiteral("/"));
    EXPECT_EQ(tab().back, QStringList { "/Users/demo" });
    EXPECT_EQ(state->selectedRow(), computer);
    state->navigate("/tmp");
    // "/tmp" has no row of its own, and the row chosen last, the root, still contains it, so the
    // mark stays there.
    EXPECT_EQ(state->selectedRow(), computer);
}

TEST_F(Page, LayoutsRememberTheirLastFilesLayout)
{
    // Looks the command up in the real shortcut table by exact key and modifiers, so the test
    // covers the table as well as the command. A missing entry fails the test instead of passing
    // quietly.
    auto run = [&](int key, Qt::KeyboardModifiers mods) {
        for (const PageShortcut& s : filesShortcuts())
            if (s.key == key && s.modifiers == mods) {
                state->runCommand(s.command);
                return;
            }
        ADD_FAILURE() << "no shortcut " << key;
    };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    run(Qt::Key_QuoteLeft, Qt::ControlModifier);
    EXPECT_EQ(state->layout(), WorkspaceLayout::split);
    run(Qt::Key_QuoteLeft, ctrlShift);
    EXPECT_EQ(state->layout(), WorkspaceLayout::terminalsOnly);
    // On a US keyboard Shift turns ` into ~, so the same toggle has to be found under both key
    // codes.
    run(Qt::Key_AsciiTilde, ctrlShift);
    EXPECT_EQ(state->layout(), WorkspaceLayout::split);
    run(Qt::Key_3, Qt::ControlModifier);
    // Ctrl+3 goes to the terminals alone and must not overwrite the layout to return to. That is
    // why the toggle further down comes back to filesOnly after Ctrl+1 and Ctrl+3.
    EXPECT_EQ(state->rememberedLayout(), WorkspaceLayout::split);
    run(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state->layout(), WorkspaceLayout::filesOnly);
    run(Qt::Key_3, Qt::ControlModifier);
    run(Qt::Key_QuoteLeft, ctrlShift);
    EXPECT_EQ(state->layout(), WorkspaceLayout::filesOnly);
    state->toggleDockPosition();
    EXPECT_EQ(state->dockPosition(), TerminalDockPosition::right);
}

TEST_F(Page, TerminalsOpenAndShowThemselves)
{
    state->onSidebar(rowOf("Servidores"));
    state->openTerminal("web-1", "ssh web-1");
    // The terminal opens in the tab's folder and is told not to follow it. The index returned by
    // add() is used for the name and the text, and the "\r" stands for the Enter key that runs the
    // command.
    EXPECT_EQ(terminals.calls, (QStringList { "add /Users/demo stay", "rename 0 web-1", "send 0 ssh web-1\r" }));
    // The servers section has no room for terminals, so opening one goes back to the files, with
    // the row of the tab's folder marked.
    EXPECT_EQ(state->section(), Dest::files);
    EXPECT_EQ(state->selectedRow(), 1);
    EXPECT_EQ(state->layout(), WorkspaceLayout::split);
    EXPECT_EQ(state->rememberedLayout(), WorkspaceLayout::split);
    // With the terminals already on view the layout is left alone; only filesOnly had to change to
    // split above.
    state->setLayout(WorkspaceLayout::terminalsOnly);
    state->openTerminalInFolder("/srv");
    EXPECT_EQ(terminals.calls.last(), QStringLiteral("add /srv default"));
    EXPECT_EQ(state->layout(), WorkspaceLayout::terminalsOnly);
}

TEST_F(Page, WindowAndHistoryShortcuts)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        PageCommand command;
    } cases[] = {
        { Qt::Key_B, Qt::ControlModifier, PageCommand::toggleSidebar },
        { Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, PageCommand::toggleSidebar },
    };
    for (const auto& c : cases) {
        // The search is over the table's contents, not its positions, so entries may be reordered
        // freely.
        const auto& table = windowShortcuts();
        EXPECT_TRUE(std::any_of(table.begin(), table.end(),
            [&](const PageShortcut& s) { return s.key == c.key && s.modifiers == c.mods && s.command == c.command; }));
    }
    state->runCommand(PageCommand::toggleSidebar);
    EXPECT_FALSE(state->sidebarShown());
    state->navigate("/a");
    state->runCommand(PageCommand::back);
    EXPECT_EQ(tab().path, QStringLiteral("/Users/demo"));
    state->runCommand(PageCommand::forward);
    state->runCommand(PageCommand::up);
    // Forward had returned to "/a", whose parent is the root.
    EXPECT_EQ(tab().path, QStringLiteral("/"));
}

// The selected row's folder is the root as long as it contains the path; otherwise the longest
// sidebar folder that contains it is. With Desktop selected, /Users/demo/Documents/x gives
// Documents and /opt/x falls to "/". Containment goes by whole names, so /Users/demoX is not
// inside /Users/demo.
TEST(TreeRoot, FromTheSelectedRowOrTheLongestSidebarFolder)
{
    const QString home = "/Users/demo";
    const QList<SidebarEntry> rows
        = sidebarRowsFor(home, { home + "/Desktop", home + "/Documents", home + "/Downloads" });
    const struct {
        std::optional<QString> selected;
        const char* path;
        const char* root;
    } cases[] = {
        { home, "/Users/demo/a/b", "/Users/demo" },
        { QStringLiteral("/"), "/Users/demo/a", "/" },
        { home + "/Desktop", "/Users/demo/Documents/x", "/Users/demo/Documents" },
        { home + "/Desktop", "/Users/demo/Projetos", "/Users/demo" },
        { home + "/Desktop", "/opt/x", "/" },
        { std::nullopt, "/Users/demo/Downloads", "/Users/demo/Downloads" },
        { home, "/Users/demoX", "/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(treeRoot(rows, QString::fromUtf8(c.path), c.selected), QString::fromUtf8(c.root)) << c.path;
}

TEST(UserFolders, FollowTheDesktopsUserDirsAndLeaveOutMissingOnes)
{
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString config = home + "/config";
    // The config names three folders, but just two are made below: a configured folder that is
    // missing has to come back as nullopt, not as a path.
    test::writeFile(config + "/user-dirs.dirs",
        "XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n");
    QDir(home).mkpath(QStringLiteral("Área de Trabalho"));
    QDir(home).mkpath(QStringLiteral("Documentos"));
    const UserFolders folders = userFoldersOf(home, config);
    EXPECT_EQ(folders.desktop, home + QStringLiteral("/Área de Trabalho"));
    EXPECT_EQ(folders.documents, home + QStringLiteral("/Documentos"));
    EXPECT_EQ(folders.downloads, std::nullopt); // configured, but not there
    QStringList labels;
    for (const SidebarEntry& row : sidebarRowsFor(home, folders))
        labels << row.label;
    // The labels are fixed words and not the folder names: "Área de Trabalho" is shown as "Mesa".
    // Downloads has no row, so the next heading follows at once.
    EXPECT_EQ(labels.mid(0, 5), (QStringList { "Favoritos", "Início", "Mesa", "Documentos", "Locais" }));
    EXPECT_EQ(sidebarRowsFor(home, folders).at(2).folder, folders.desktop);

    // Without user-dirs.dirs: the English names, where they exist.
    QTemporaryDir bare;
    QDir(bare.path()).mkpath(QStringLiteral("Downloads"));
    // The config folder passed here does not exist, which is the case of a desktop without the
    // file.
    const UserFolders plain = userFoldersOf(bare.path(), bare.path() + "/config");
    EXPECT_EQ(plain.desktop, std::nullopt);
    EXPECT_EQ(plain.documents, std::nullopt);
    EXPECT_EQ(plain.downloads, bare.path() + QStringLiteral("/Downloads"));
    labels.clear();
    for (const SidebarEntry& row : sidebarRowsFor(bare.path(), plain))
        labels << row.label;
    EXPECT_EQ(labels.mid(0, 4), (QStringList { "Favoritos", "Início", "Downloads", "Locais" }));
}

// A newer query, or leaving the results, cancels the search still running.
TEST(PageSearch, ANewerFetchCancelsTheRunningSearch)
{
    RecordingTerminals terminals;
    // The test keeps the promises, so a search stays unfinished for as long as it wants. They sit
    // behind shared pointers because QPromise cannot be copied.
    QList<std::shared_ptr<QPromise<QList<FileEntry>>>> searches;
    ExplorerPageState state([](const QString&) { return readyFuture(QList<FileEntry>()); },
        [&](const QString&, const QString&) {
            searches << std::make_shared<QPromise<QList<FileEntry>>>();
            // A promise has to be started before its future counts as running, which is the
            // condition the cancelling is tested under.
            searches.last()->start();
            return searches.last()->future();
        },
        terminals, [] {});
    state.start();
    state.search("pa");
    state.search("pag");
    ASSERT_EQ(searches.size(), 2);
    // The second query cancels the first as soon as it is made, without waiting for a result.
    EXPECT_TRUE(searches[0]->isCanceled());
    EXPECT_FALSE(searches[1]->isCanceled());
    state.navigate("/tmp");
    EXPECT_TRUE(searches[1]->isCanceled());
    // Finished by hand, cancelled or not, so that no future is left open when the promises go.
    for (const auto& promise : std::as_const(searches))
        promise->finish();
}
