/*
 * Turns sidebar clicks, typed paths, tab actions and shortcuts into changes of one shared state:
 * the tabs, the current index, the query, the section and the layout. Methods that change what is
 * listed first set the tab and query, then call _fetch(), which reads both to choose between a
 * folder listing and a search, and pass the future to _setListing(). The views are then told by
 * listingChanged() and, except after refresh(), by changed(). start() has to run before anything
 * that reads the current tab, because the tab list is empty until then. The free functions read
 * the user's folders and build the sidebar rows, whose folders also decide where the columns view
 * starts.
 */
#include "explorer/explorer_page_state.h"
#include "preview/opens_inside.h"

#include "core/async.h"
#include "core/typed_path.h"
#include "platform/system_layer.h"
#include "preview/preview_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QtConcurrent>
#include <utility>

namespace pellara {

UserFolders userFoldersOf(const QString& home, QString configHome)
{
    if (configHome.isEmpty())
        configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty value is not absolute either, so this also covers the variable being unset.
    if (!QDir::isAbsolutePath(configHome))
        configHome = home + QStringLiteral("/.config");
    // Lines of the form XDG_DESKTOP_DIR="$HOME/Área de Trabalho" or an absolute path.
    QMap<QString, QString> dirs;
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        // The pattern is anchored at the start, so a line commented out with # does not match. The
        // greedy group runs to the last quote, which lets escaped quotes stay inside the value.
        static const QRegularExpression line(QStringLiteral(R"re(^\s*(XDG_[A-Z]+_DIR)\s*=\s*"(.*)"\s*$)re"));
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
            if (!m.hasMatch())
                continue;
            QString value = m.captured(2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
            // "$HOME" is five characters, so mid(5) keeps the slash: "$HOME/Docs" becomes home +
            // "/Docs", and a bare "$HOME" becomes home itself.
            if (value.startsWith(QLatin1String("$HOME/")) || value == QLatin1String("$HOME"))
                value = home + value.mid(5);
            // When a key appears twice, the later line replaces the earlier one.
            dirs.insert(m.captured(1), value);
        }
    }
    // The English fallback applies only when the key has no line. A line that names a missing
    // folder gives none, not the fallback.
    auto folder = [&](const char* key, const char* fallback) -> std::optional<QString> {
        const QString path = dirs.value(QString::fromLatin1(key), home + QLatin1Char('/') + QLatin1String(fallback));
        if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
            return std::nullopt;
        // Cleaning drops a trailing slash, which contains() relies on: it adds its own slash to
        // the folder before comparing.
        return QDir::cleanPath(path);
    };
    // The order has to follow the fields of UserFolders, since the values are assigned by
    // position.
    return { folder("XDG_DESKTOP_DIR", "Desktop"), folder("XDG_DOCUMENTS_DIR", "Documents"),
        folder("XDG_DOWNLOAD_DIR", "Downloads") };
}

// Builds the list in display order. Positions matter: the selected row is kept as an index into
// this list, and row 1 has to stay "Início" because the state starts there and openTerminal()
// returns to it.
QList<SidebarEntry> sidebarRowsFor(const QString& home, const UserFolders& folders)
{
    // Leaving dest empty is what makes a row a heading, and so not selectable.
    auto heading = [](const char* label) {
        return SidebarEntry { QString::fromUtf8(label), SidebarIcon::none, {}, {} };
    };
    auto folder = [](const char* label, SidebarIcon icon, QString path) {
        return SidebarEntry { QString::fromUtf8(label), icon, Dest::files, std::move(path) };
    };
    // These rows carry no folder, so treeRoot() passes over them and onSidebar() only switches the
    // section.
    auto section = [](const char* label, SidebarIcon icon, Dest dest) {
        return SidebarEntry { QString::fromUtf8(label), icon, dest, {} };
    };
    QList<SidebarEntry> rows = {
        heading("Favoritos"),
        folder("Início", SidebarIcon::home, home),
    };
    auto user = [&](const char* label, SidebarIcon icon, const std::optional<QString>& path) {
        if (path)
            rows.append(folder(label, icon, *path));
    };
    user("Mesa", SidebarIcon::desktop, folders.desktop);
    user("Documentos", SidebarIcon::documents, folders.documents);
    user("Downloads", SidebarIcon::downloads, folders.downloads);
    rows.append({
        heading("Locais"),
        folder("Este computador", SidebarIcon::computer, QStringLiteral("/")),
        section("Lixeira", SidebarIcon::trash, Dest::trash),
        section("Pellara Drive", SidebarIcon::cloud, Dest::drive),
        section("Servidores", SidebarIcon::servers, Dest::servers),
        heading("Recursos"),
        section("Espaço", SidebarIcon::space, Dest::space),
        section("Limpeza de disco", SidebarIcon::cleanup, Dest::cleanup),
        section("Docker", SidebarIcon::docker, Dest::docker),
        section("Simuladores", SidebarIcon::simulators, Dest::simulators),
        section("Variáveis de ambiente", SidebarIcon::env, Dest::env),
    });
    return rows;
}

// The last segment names the tab: "/home/ana/Docs" gives "Docs". The root has no segment, so it
// takes its sidebar label.
QString ExplorerTab::title() const
{
    if (path == QLatin1String("/"))
        return QStringLiteral("Este computador");
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

// The added slash keeps siblings apart: "/home/ana" contains "/home/ana/x" but not
// "/home/anabela". The root is a separate case because adding a slash would make "//", which no
// normal path starts with.
static bool contains(const QString& folder, const QString& path)
{
    return folder == QLatin1String("/") || folder == path || path.startsWith(folder + QLatin1Char('/'));
}

// The selected row's folder wins when it holds the path, even if another row is closer. Otherwise
// the longest matching row folder wins: for "/home/ana/Documents/x" the root goes from "/" to
// "/home/ana" to "/home/ana/Documents".
QString treeRoot(const QList<SidebarEntry>& rows, const QString& path, const std::optional<QString>& selectedFolder)
{
    if (selectedFolder && contains(*selectedFolder, path))
        return *selectedFolder;
    QString root = QStringLiteral("/");
    for (const SidebarEntry& row : rows)
        if (row.folder && contains(*row.folder, path) && row.folder->size() > root.size())
            root = *row.folder;
    return root;
}

const QList<PageShortcut>& windowShortcuts()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<PageShortcut> table = {
        { Qt::Key_B, Qt::ControlModifier, PageCommand::toggleSidebar },
        { Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, PageCommand::toggleSidebar },
    };
    return table;
}

const QList<PageShortcut>& filesShortcuts()
{
    static const QList<PageShortcut> table = {
        { Qt::Key_F, Qt::ControlModifier, PageCommand::focusSearch },
        { Qt::Key_T, Qt::ControlModifier, PageCommand::newTab },
        { Qt::Key_QuoteLeft, Qt::ControlModifier, PageCommand::toggleSplit },
        { Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier, PageCommand::toggleTerminalsOnly },
        // Shift turns the backquote into a tilde on most layouts.
        { Qt::Key_AsciiTilde, Qt::ControlModifier | Qt::ShiftModifier, PageCommand::toggleTerminalsOnly },
        { Qt::Key_1, Qt::ControlModifier, PageCommand::filesOnly },
        { Qt::Key_2, Qt::ControlModifier, PageCommand::split },
        { Qt::Key_3, Qt::ControlModifier, PageCommand::terminalsOnly },
        { Qt::Key_R, Qt::ControlModifier, PageCommand::reload },
        { Qt::Key_Up, Qt::ControlModifier, PageCommand::up },
        { Qt::Key_BracketLeft, Qt::ControlModifier, PageCommand::back },
        { Qt::Key_BracketRight, Qt::ControlModifier, PageCommand::forward },
        // The Linux desktop's keys for the same commands.
        { Qt::Key_F5, Qt::NoModifier, PageCommand::reload },
        { Qt::Key_Left, Qt::AltModifier, PageCommand::back },
        { Qt::Key_Right, Qt::AltModifier, PageCommand::forward },
        { Qt::Key_Up, Qt::AltModifier, PageCommand::up },
        { Qt::Key_H, Qt::ControlModifier, PageCommand::toggleHidden },
    };
    return table;
}

ExplorerPageState::ExplorerPageState(Lister list, Searcher search, TerminalManagerInterface& terminals,
    std::function<void()> afterFirstListing, QObject* parent)
    : QObject(parent)
    , _list(std::move(list))
    , _searchFn(std::move(search))
    , _terminals(terminals)
    , _afterFirstListing(std::move(afterFirstListing))
{
}

void ExplorerPageState::start()
{
    _tabs = { ExplorerTab { home(), {}, {} } };
    _current = 0;
    _setListing(_fetch());
    // Attached to the first listing only. The exchange empties the callback before calling it, so
    // it cannot run a second time, even if start() is called again.
    whenFinished(listing(), this, [this](const QFuture<QList<FileEntry>>&) {
        if (auto after = std::exchange(_afterFirstListing, nullptr))
            after();
    });
    Q_EMIT changed();
}

// The system layer is asked once; later calls return the same stored string.
const QString& ExplorerPageState::home() const
{
    if (!_home)
        _home = systemLayer().home();
    return *_home;
}

// Built once and never rebuilt, so row indexes stay valid, and a user folder created later gets no
// row in this state.
const QList<SidebarEntry>& ExplorerPageState::sidebarRows() const
{
    if (!_rows)
        _rows = sidebarRowsFor(home(), userFoldersOf(home()));
    return *_rows;
}

QList<int> ExplorerPageState::selectableRows() const
{
    QList<int> out;
    const QList<SidebarEntry>& rows = sidebarRows();
    for (int i = 0; i < rows.size(); ++i)
        if (!rows.at(i).isHeading())
            out.append(i);
    return out;
}

QString ExplorerPageState::paneIdentity() const
{
    return QString::number(_current) + QLatin1Char(':') + currentTab().path;
}

QString ExplorerPageState::treeRoot() const
{
    // The index is always in range: it starts at 1, and onSidebar() stores only rows it has
    // checked.
    const SidebarEntry& row = sidebarRows().at(_selectedRow);
    // The namespace is needed because the member function of the same name hides the free one.
    return pellara::treeRoot(sidebarRows(), currentTab().path, row.folder);
}

// The new future is in place before the signal, so a listener that calls listing() from its slot
// gets the new request.
void ExplorerPageState::_setListing(QFuture<QList<FileEntry>> listing)
{
    _listing = SharedFuture<QList<FileEntry>>(std::move(listing), this);
    Q_EMIT listingChanged();
}

QFuture<QList<FileEntry>> ExplorerPageState::_fetch()
{
    // A search nobody will see stops: the walk of a large folder would go on for seconds.
    if (!_searching.isFinished())
        _searching.cancel();
    // Forgets the old search, so a plain folder listing leaves nothing for the next fetch to
    // cancel.
    _searching = {};
    const QString& path = currentTab().path;
    // Copies of a QFuture share one state, so the copy kept here can cancel the very search that
    // was handed out.
    if (!_query.isEmpty())
        return _searching = _searchFn(path, _query);
    return _list(path);
}

// The query is kept, so reloading during a search runs that search again.
void ExplorerPageState::reload()
{
    _selection.clear();
    _setListing(_fetch());
    Q_EMIT changed();
}

// Emits listingChanged() but not changed(). During a search it repeats the search.
QFuture<QList<FileEntry>> ExplorerPageState::refresh()
{
    _setListing(_fetch());
    return listing();
}

void ExplorerPageState::navigate(const QString& given)
{
    if (given.isEmpty())
        return;
    QString path = given;
    // Drops one trailing slash, so "/home/ana/" and "/home/ana" count as the same folder. The size
    // check keeps "/" from becoming empty.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Already showing this folder: history, selection and query stay as they are. From another
    // section the call goes on, so that the files come into view.
    if (path == currentTab().path && _section == Dest::files)
        return;
    _section = Dest::files;
    ExplorerTab& tab = _tab();
    // The old path has to be saved before tab.path is overwritten. A new destination ends the
    // forward branch, as in a web browser.
    tab.back.append(tab.path);
    tab.forward.clear();
    tab.path = path;
    _query.clear();
    reload();
}

void ExplorerPageState::navigateTyped(const QString& text)
{
    const std::optional<QString> path = resolveTypedPath(text, currentTab().path, home());
    if (!path)
        return;
    // The disk is read on the pool; a newer typed path, or a move elsewhere meanwhile, wins.
    const quint64 request = ++_typedRequest;
    const int tab = _current;
    const QString from = currentTab().path;
    // The worker gets its own copy of the path and touches no member; the state is read and
    // changed only in the callback.
    whenFinished(QtConcurrent::run([target = *path] { return folderProblem(target); }), this,
        [this, request, tab, from, target = *path](const QFuture<std::optional<QString>>& checked) {
            // If a second path is typed while the first is checked, the counter is 2 and the first
            // answer, holding 1, is dropped. The tab and folder have to match as well.
            if (request != _typedRequest || tab != _current || from != currentTab().path)
                return;
            if (const std::optional<QString> problem = checked.result())
                Q_EMIT said(*problem);
            else
                navigate(target);
        });
}

// Both lists work as stacks with the newest at the end. At C with back [A, B], this moves to B and
// leaves back [A] and forward [C]. It bypasses navigate(), which would clear the forward list.
void ExplorerPageState::back()
{
    ExplorerTab& tab = _tab();
    if (tab.back.isEmpty())
        return;
    tab.forward.append(tab.path);
    tab.path = tab.back.takeLast();
    _query.clear();
    reload();
}

// Mirror of back(): the folder being left goes onto the back list before the path is replaced.
void ExplorerPageState::forward()
{
    ExplorerTab& tab = _tab();
    if (tab.forward.isEmpty())
        return;
    tab.back.append(tab.path);
    tab.path = tab.forward.takeLast();
    _query.clear();
    reload();
}

void ExplorerPageState::up()
{
    const QString& path = currentTab().path;
    if (path == QLatin1String("/"))
        return;
    // "/home/ana" splits into "", "home", "ana" and goes up to "/home". "/home" leaves only the
    // empty first piece, which would join to an empty string, hence the explicit "/". The move
    // goes through navigate(), so back() can undo it.
    QStringList pieces = path.split(QLatin1Char('/'));
    pieces.removeLast();
    navigate(pieces.size() > 1 ? pieces.join(QLatin1Char('/')) : QStringLiteral("/"));
}

void ExplorerPageState::search(const QString& query)
{
    // Set before the comparison, so typing the same query in another tab moves the text to that
    // tab's box without a new search. An empty query brings back the folder listing.
    _queryTab = _current;
    if (query == _query)
        return;
    _query = query;
    reload();
}

void ExplorerPageState::newTab()
{
    // The new tab opens on the same folder with an empty history. The query and _queryTab are left
    // alone.
    _tabs.append(ExplorerTab { currentTab().path, {}, {} });
    _current = int(_tabs.size()) - 1;
    _selection.clear();
    _setListing(_fetch());
    Q_EMIT changed();
}

void ExplorerPageState::selectTab(int index)
{
    if (index < 0 || index >= _tabs.size())
        return;
    // The index has to change before _fetch(), which lists the current tab's folder. Unlike
    // newTab(), this ends a search, even when the tab is already the current one.
    _current = index;
    _query.clear();
    _section = Dest::files;
    _selection.clear();
    _setListing(_fetch());
    Q_EMIT changed();
}

void ExplorerPageState::closeTab(int index)
{
    // The last remaining tab cannot be closed, since currentTab() needs one.
    if (_tabs.size() <= 1 || index < 0 || index >= _tabs.size())
        return;
    _tabs.removeAt(index);
    // Tabs after the removed one move down by one: with the query in tab 2, closing tab 0 makes it
    // 1. Closing the query's own tab gives -1, which matches no tab.
    if (index < _queryTab)
        --_queryTab;
    else if (index == _queryTab)
        _queryTab = -1;
    if (_current >= _tabs.size())
        _current = int(_tabs.size()) - 1;
    _selection.clear();
    _setListing(_fetch());
    Q_EMIT changed();
}

void ExplorerPageState::onSidebar(int row)
{
    const QList<SidebarEntry>& rows = sidebarRows();
    if (row < 0 || row >= rows.size() || rows.at(row).isHeading())
        return;
    // Set before navigate(), whose reload emits changed(), so listeners already see the new row.
    _selectedRow = row;
    const SidebarEntry& entry = rows.at(row);
    if (*entry.dest == Dest::files) {
        navigate(*entry.folder);
        _section = Dest::files;
    } else {
        // Only the section changes; the tabs and their listing stay for the return to files.
        _section = *entry.dest;
    }
    // Needed even after navigate(), which emits nothing when the folder is already showing
    // although the selected row may have changed.
    Q_EMIT changed();
}

void ExplorerPageState::open(const FileEntry& entry)
{
    if (entry.isDir) {
        navigate(entry.path);
        return;
    }
    Q_EMIT fileOpenRequested(entry, opensInside(entry));
}

void ExplorerPageState::setLayout(WorkspaceLayout layout)
{
    _layout = layout;
    // Terminals-only is never remembered, so _toggleTerminalsOnly() has a layout to return to:
    // from split to terminals only and back gives split again.
    if (layout != WorkspaceLayout::terminalsOnly)
        _rememberedLayout = layout;
    Q_EMIT changed();
}

void ExplorerPageState::_toggleSplit()
{
    // From terminals only, this goes to split as well.
    setLayout(_layout == WorkspaceLayout::split ? WorkspaceLayout::filesOnly : WorkspaceLayout::split);
}

void ExplorerPageState::_toggleTerminalsOnly()
{
    setLayout(_layout == WorkspaceLayout::terminalsOnly ? _rememberedLayout : WorkspaceLayout::terminalsOnly);
}

void ExplorerPageState::toggleDockPosition()
{
    _dockPosition
        = _dockPosition == TerminalDockPosition::bottom ? TerminalDockPosition::right : TerminalDockPosition::bottom;
    Q_EMIT changed();
}

// Makes room for a terminal only when the layout has none; terminals only is left as it is. It
// emits nothing, so callers emit changed() themselves.
void ExplorerPageState::_split()
{
    if (_layout == WorkspaceLayout::filesOnly) {
        _layout = WorkspaceLayout::split;
        _rememberedLayout = WorkspaceLayout::split;
    }
}

void ExplorerPageState::openTerminalInFolder(const QString& path)
{
    _terminals.add(path, std::nullopt);
    _section = Dest::files;
    _split();
    Q_EMIT changed();
}

void ExplorerPageState::openTerminal(const QString& name, const QString& command)
{
    const int terminal = _terminals.add(home(), false);
    _terminals.rename(terminal, name);
    // A carriage return is what the Enter key sends to a terminal, so the command runs at once.
    _terminals.send(terminal, command + QLatin1Char('\r'));
    _section = Dest::files;
    // Row 1 is "Início", matching the home folder the terminal starts in. The current tab keeps
    // its own path.
    _selectedRow = 1;
    _split();
    Q_EMIT changed();
}

void ExplorerPageState::setViewMode(ViewMode mode)
{
    if (mode == _viewMode)
        return;
    _viewMode = mode;
    Q_EMIT changed();
}

void ExplorerPageState::toggleHidden()
{
    // Only the flag changes; nothing is fetched again.
    _hiddenShown = !_hiddenShown;
    Q_EMIT changed();
}

void ExplorerPageState::toggleDetails()
{
    _detailsShown = !_detailsShown;
    Q_EMIT changed();
}

void ExplorerPageState::toggleSidebar()
{
    _sidebarShown = !_sidebarShown;
    Q_EMIT changed();
}

void ExplorerPageState::runCommand(PageCommand command)
{
    // Every command has a case and there is no default, so compilers can warn when a new command
    // is left out.
    switch (command) {
    case PageCommand::toggleSidebar:
        toggleSidebar();
        break;
    case PageCommand::focusSearch:
        // The search box is a widget, which this class does not know, so the page is asked to
        // focus it.
        Q_EMIT focusSearchRequested();
        break;
    case PageCommand::newTab:
        newTab();
        break;
    case PageCommand::toggleSplit:
        _toggleSplit();
        break;
    case PageCommand::toggleTerminalsOnly:
        _toggleTerminalsOnly();
        break;
    case PageCommand::filesOnly:
        setLayout(WorkspaceLayout::filesOnly);
        break;
    case PageCommand::split:
        setLayout(WorkspaceLayout::split);
        break;
    case PageCommand::terminalsOnly:
        setLayout(WorkspaceLayout::terminalsOnly);
        break;
    case PageCommand::reload:
        reload();
        break;
    case PageCommand::up:
        up();
        break;
    case PageCommand::back:
        back();
        break;
    case PageCommand::forward:
        forward();
        break;
    case PageCommand::toggleHidden:
        toggleHidden();
        break;
    }
}

} // namespace pellara

#include "moc_explorer_page_state.cpp"
