#pragma once
// The explorer page's state: sections, sidebar rows, tabs with their history, layouts, the
// search query and the pending listing of the current folder. No widgets; the page draws it.

#include "core/file_entry.h"
#include "core/shared_future.h"
#include "files/file_operations.h"
#include "files/file_selection.h"
#include "files/view_mode.h"
#include "terminal/terminal_layout.h"
#include "terminal/terminal_manager_interface.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace pellara {

enum class Dest { files, trash, drive, servers, space, env, cleanup, docker, simulators };
enum class WorkspaceLayout { filesOnly, split, terminalsOnly };

// Icons of the sidebar rows, drawn by the sidebar.
enum class SidebarIcon {
    none,
    home,
    desktop,
    documents,
    downloads,
    computer,
    trash,
    cloud,
    servers,
    space,
    cleanup,
    docker,
    simulators,
    env
};

struct SidebarEntry {
    QString label;
    SidebarIcon icon = SidebarIcon::none; // none for a heading
    std::optional<Dest> dest; // none for a heading
    std::optional<QString> folder; // rows that open a folder

    bool isHeading() const { return !dest.has_value(); }
};

// The user's own folders behind "Mesa", "Documentos" and "Downloads"; none for one that
// does not exist.
struct UserFolders {
    std::optional<QString> desktop;
    std::optional<QString> documents;
    std::optional<QString> downloads;
};

// The desktop's user folders from `configHome`/user-dirs.dirs (so "Área de Trabalho" on a
// Portuguese desktop), else the usual English names under `home`; one that is not absolute or
// not an existing folder is none. `configHome` empty: $XDG_CONFIG_HOME, else home + "/.config".
UserFolders userFoldersOf(const QString& home, QString configHome = {});

// The rows for this home folder and its user folders; a missing user folder has no row.
QList<SidebarEntry> sidebarRowsFor(const QString& home, const UserFolders& folders);

struct ExplorerTab {
    QString path;
    QStringList back; // most recent last
    QStringList forward; // most recent last

    QString title() const;
    bool operator==(const ExplorerTab&) const = default;
};

// Where the columns view starts for `path`, given the sidebar rows and the selected row's folder.
QString treeRoot(const QList<SidebarEntry>& rows, const QString& path, const std::optional<QString>& selectedFolder);

// Every keyboard command of the page.
enum class PageCommand {
    toggleSidebar,
    focusSearch,
    newTab,
    toggleSplit,
    toggleTerminalsOnly,
    filesOnly,
    split,
    terminalsOnly,
    reload,
    up,
    back,
    forward,
    toggleHidden,
};

struct PageShortcut {
    int key;
    Qt::KeyboardModifiers modifiers;
    PageCommand command;
};

// Active in every section.
const QList<PageShortcut>& windowShortcuts();
// Active while the focus is inside the files section; all repeat.
const QList<PageShortcut>& filesShortcuts();

class ExplorerPageState : public QObject {
    Q_OBJECT
public:
    using Lister = std::function<QFuture<QList<FileEntry>>(const QString& path)>;
    using Searcher = std::function<QFuture<QList<FileEntry>>(const QString& folder, const QString& query)>;

    // `terminals` is not owned and must outlive the state. `afterFirstListing` runs once, when
    // the first listing has finished (the app starts the drive's synchronisation then).
    ExplorerPageState(Lister list, Searcher search, TerminalManagerInterface& terminals,
        std::function<void()> afterFirstListing = {}, QObject* parent = nullptr);

    // First display: the first tab at home and its listing.
    void start();

    const QString& home() const;
    const QList<SidebarEntry>& sidebarRows() const;
    QList<int> selectableRows() const;
    int selectedRow() const { return _selectedRow; }
    Dest section() const { return _section; }
    const QList<ExplorerTab>& tabs() const { return _tabs; }
    int currentIndex() const { return _current; }
    const ExplorerTab& currentTab() const { return _tabs.at(_current); }
    ViewMode viewMode() const { return _viewMode; }
    WorkspaceLayout layout() const { return _layout; }
    WorkspaceLayout rememberedLayout() const { return _rememberedLayout; }
    TerminalDockPosition dockPosition() const { return _dockPosition; }
    bool detailsShown() const { return _detailsShown; }
    bool hiddenShown() const { return _hiddenShown; }
    bool sidebarShown() const { return _sidebarShown; }
    const QString& searchQuery() const { return _query; }
    // What the search box shows: the query in the tab where it was typed; a tab opened during
    // a search lists the same results with its own box empty.
    QString searchBoxText() const { return _current == _queryTab ? _query : QString(); }
    FileSelection& selection() { return _selection; }
    TerminalManagerInterface& terminals() const { return _terminals; }
    // The listing of the current folder (or the search results): a future of its own for
    // each caller, all fed by one request.
    QFuture<QList<FileEntry>> listing() const { return _listing.future(); }
    // The page's file operations: they run to their end whatever becomes of the pane, the
    // folder or the tab they were started from.
    FileOperations& operations() { return _operations; }
    // Changes exactly when the files pane must start afresh: "tab index:path".
    QString paneIdentity() const;
    QString treeRoot() const;
    bool canBack() const { return !currentTab().back.isEmpty(); }
    bool canForward() const { return !currentTab().forward.isEmpty(); }
    bool canUp() const { return currentTab().path != QLatin1String("/"); }

    void navigate(const QString& path);
    // What the user typed in the path field: "~", "~/x" and paths relative to the current
    // folder are resolved; a folder that cannot be opened is said, and nothing changes.
    void navigateTyped(const QString& text);
    void back();
    void forward();
    void up();
    void reload();
    QFuture<QList<FileEntry>> _fetch();
    void search(const QString& query);
    void newTab();
    void selectTab(int index);
    void closeTab(int index);
    void onSidebar(int row);
    void open(const FileEntry& entry);
    void setLayout(WorkspaceLayout layout);
    void _toggleSplit();
    void _toggleTerminalsOnly();
    void toggleDockPosition();
    void openTerminalInFolder(const QString& path);
    void openTerminal(const QString& name, const QString& command);
    // Fetches again without clearing the selection; the new listing becomes the page's, and
    // the future returned is its caller's own.
    QFuture<QList<FileEntry>> refresh();

    void setViewMode(ViewMode mode);
    void toggleHidden();
    void toggleDetails();
    void toggleSidebar();
    void runCommand(PageCommand command);

Q_SIGNALS:
    // Anything drawn changed.
    void changed();
    // A new pending listing replaced the last one.
    void listingChanged();
    // A file to open outside the page: `inApp` when the in-app viewer shows it.
    void fileOpenRequested(const FileEntry& entry, bool inApp);
    void focusSearchRequested();
    // A sentence for the user (the message bar).
    void said(const QString& text);

private:
    ExplorerTab& _tab() { return _tabs[_current]; }
    void _setListing(QFuture<QList<FileEntry>> listing);
    void _split();

    Lister _list;
    Searcher _searchFn;
    TerminalManagerInterface& _terminals;
    std::function<void()> _afterFirstListing; // emptied when it has run
    mutable std::optional<QString> _home; // read on first use
    mutable std::optional<QList<SidebarEntry>> _rows; // built on first use
    int _selectedRow = 1;
    Dest _section = Dest::files;
    QList<ExplorerTab> _tabs;
    int _current = 0;
    ViewMode _viewMode = ViewMode::tree;
    WorkspaceLayout _layout = WorkspaceLayout::filesOnly;
    WorkspaceLayout _rememberedLayout = WorkspaceLayout::filesOnly;
    TerminalDockPosition _dockPosition = TerminalDockPosition::bottom;
    bool _detailsShown = true;
    bool _hiddenShown = false;
    bool _sidebarShown = true;
    QString _query;
    quint64 _typedRequest = 0; // the newest typed path being checked
    int _queryTab = 0; // the tab whose box holds _query
    FileSelection _selection;
    SharedFuture<QList<FileEntry>> _listing;
    QFuture<QList<FileEntry>> _searching; // the running search, cancelled by the next fetch
    FileOperations _operations;
};

} // namespace pellara
