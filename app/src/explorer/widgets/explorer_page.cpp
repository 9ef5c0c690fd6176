/*
 * Builds the explorer window's page and keeps its widgets in step with one ExplorerPageState. User
 * actions call the state, the state signals a change, and _render() pushes the new values down to
 * the sidebar, tabs, toolbar, work area and details. New listings take a separate path through
 * _onListing(), which either updates the files pane or resets it for another folder. A single pane
 * is made after the state has started and is then moved between the plain view and the columns
 * view, so the handlers that can run earlier allow for its absence.
 */
#include "explorer/widgets/explorer_page.h"

#include "core/async.h"
#include "files/file_ops.h"

#include "details/widgets/details_pane.h"
#include "image_viewer/widgets/image_viewer_page.h"
#include "engine_client/engine_client.h"
#include "explorer/spotlight_search.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/search_box.h"
#include "explorer/widgets/sidebar.h"
#include "explorer/widgets/tab_strip.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/widgets/columns_view.h"
#include "files/widgets/file_menu.h"
#include "files/widgets/file_name_dialog.h"
#include "files/widgets/files_pane.h"
#include "platform/system_layer.h"
#include "preview/widgets/file_viewer.h"
#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_dock.h"
#include "terminal/widgets/terminals_view.h"
#include "ui/confirm_dialog.h"
#include "ui/keyboard_focus.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace pellara {

namespace {

// A plain area painted with one colour role.
class Surface : public QWidget {
public:
    // Keeps a pointer to a member of the scheme, not a colour. The role is looked up at each
    // paint, so a theme change needs only the repaint connected here.
    Surface(QColor ColorScheme::*role, QWidget* parent)
        : QWidget(parent)
        , _role(role)
    {
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::instance().scheme().*_role); }

private:
    QColor ColorScheme::*_role;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Theme::instance().scheme().outlineVariant);
    }
};

} // namespace

// Tries the page's own visual order first; Qt's default order is used only when that reports
// false.
bool ExplorerPage::focusNextPrevChild(bool next)
{
    return focusInVisualOrder(this, next) || QWidget::focusNextPrevChild(next);
}

ExplorerPage::ExplorerPage(QWidget* parent)
    : ExplorerPage([](QObject* owner) { return new EngineClient(owner); }, parent)
{
}

// The order matters: the terminal manager and client exist before the state that uses them, the
// signals are connected before start(), and the pane is made after it. A manager passed in stays
// the caller's and has to outlive the page; with null the page makes and owns one.
ExplorerPage::ExplorerPage(
    ClientFactory makeClient, QWidget* parent, TerminalManager* terminals, std::function<void()> afterFirstListing)
    : QWidget(parent)
{
    if (!terminals) {
        _ownTerminals = std::make_unique<TerminalManager>();
        terminals = _ownTerminals.get();
    }
    _terminals = terminals;
    _client = makeClient(this);
    EngineClient* client = _client;
    _state = std::make_unique<ExplorerPageState>([client](const QString& path) { return client->list(path); },
        spotlightSearch, *terminals, std::move(afterFirstListing));

    QFont pageFont(QStringLiteral("Inter"));
    pageFont.setPixelSize(13);
    setFont(pageFont);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setHandleWidth(1);
    _splitter->setChildrenCollapsible(false);
    root->addWidget(_splitter);

    _sidebar = new Sidebar(
        _state->sidebarRows(), [this](int row) { _state->onSidebar(row); }, _splitter);
    _splitter->addWidget(_sidebar);

    _sections = new QStackedWidget(_splitter);
    _splitter->addWidget(_sections);
    // Only the sections stretch, so a wider window gives its extra room to them and the sidebar
    // keeps its width.
    _splitter->setStretchFactor(1, 1);
    _splitter->setSizes({ 230, 1000 });

    // Files section: tab strip, divider, toolbar, work area.
    _filesSection = new Surface(&ColorScheme::surface, _sections);
    auto* files = new QVBoxLayout(_filesSection);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(0);
    _search = new SearchBox([this](const QString& q) { _state->search(q); });
    _tabs = new TabStrip({ [this](int i) { _state->selectTab(i); }, [this](int i) { _state->closeTab(i); },
                             [this] { _state->newTab(); } },
        _search, _filesSection);
    files->addWidget(_tabs);
    files->addWidget(new Divider(_filesSection));
    _toolbar = new FilesToolbar(_filesSection);
    files->addWidget(_toolbar);
    _workArea = new QWidget(_filesSection);
    auto* work = new QVBoxLayout(_workArea);
    work->setContentsMargins(0, 0, 0, 0);
    // The files area with the details panel at its right, wrapped by the terminal dock.
    auto* filesRow = new QWidget;
    auto* filesRowLayout = new QHBoxLayout(filesRow);
    filesRowLayout->setContentsMargins(0, 0, 0, 0);
    filesRowLayout->setSpacing(0);
    _filesArea = new QStackedWidget(filesRow);
    filesRowLayout->addWidget(_filesArea, 1);
    _detailsPane = new DetailsPane;
    _details = new DetailsSide(_detailsPane, filesRow);
    filesRowLayout->addWidget(_details);
    _dock = new TerminalDock(*_terminals, filesRow,
        { [this] { _state->setLayout(WorkspaceLayout::filesOnly); }, [this] { _state->toggleDockPosition(); },
            [this] { _state->setLayout(WorkspaceLayout::terminalsOnly); } },
        _workArea);
    work->addWidget(_dock);
    files->addWidget(_workArea, 1);
    // Holds no pane yet; _renderWorkArea() lends it the page's one pane while the columns mode is
    // on.
    _columns = new ColumnsView(
        { [client](const QString& p) { return client->list(p); }, [this](const QString& p) { _state->navigate(p); },
            [this](const FileEntry& e) { _state->open(e); } },
        _filesArea);
    _filesArea->addWidget(_columns);
    _sections->addWidget(_filesSection);
    connect(&_state->operations(), &FileOperations::message, this,
        [](const QString& text) { MessageBar::instance().show(text); });
    connect(_state.get(), &ExplorerPageState::said, this, [](const QString& text) { MessageBar::instance().show(text); });

    // Other sections: a window toolbar over the section's page.
    _otherSection = new Surface(&ColorScheme::surface, _sections);
    auto* other = new QVBoxLayout(_otherSection);
    other->setContentsMargins(0, 0, 0, 0);
    other->setSpacing(0);
    auto* bar = new QWidget(_otherSection);
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 7, 10, 8);
    auto* group = new ToolGroup(bar);
    _sectionSidebarButton = new ToolButton(
        QStringLiteral("view_sidebar"), QString(), [this] { _state->toggleSidebar(); }, group);
    _sectionSidebarButton->setMirrored(true);
    group->add(_sectionSidebarButton);
    barRow->addWidget(group);
    _sectionTitle = new QLabel(bar);
    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    _sectionTitle->setFont(titleFont);
    barRow->addSpacing(6);
    barRow->addWidget(_sectionTitle, 1);
    other->addWidget(bar);
    other->addWidget(new Divider(_otherSection));
    _sectionArea = new QWidget(_otherSection);
    // Empty until _renderSectionPage() adds a page, and that code expects this layout to exist.
    _sectionArea->setLayout(new QVBoxLayout);
    _sectionArea->layout()->setContentsMargins(0, 0, 0, 0);
    other->addWidget(_sectionArea, 1);
    _sections->addWidget(_otherSection);

    for (const PageShortcut& s : windowShortcuts()) {
        // The key and the modifier bits are combined into one integer, the form QKeySequence takes
        // for a single key press.
        auto* shortcut = new QShortcut(QKeySequence(s.key | s.modifiers.toInt()), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The command is copied into the lambda, since the loop's reference is gone by the time
        // the key is pressed.
        connect(shortcut, &QShortcut::activated, this, [this, command = s.command] { _state->runCommand(command); });
    }
    for (const PageShortcut& s : filesShortcuts()) {
        auto* shortcut = new QShortcut(QKeySequence(s.key | s.modifiers.toInt()), _filesSection);
        // Active only while the focus is within the files section, unlike the window shortcuts
        // above, which work from the other sections too.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command = s.command] { _state->runCommand(command); });
    }

    connect(_state.get(), &ExplorerPageState::changed, this, [this] { _render(); });
    connect(_state.get(), &ExplorerPageState::listingChanged, this, [this] { _onListing(); });
    connect(_state.get(), &ExplorerPageState::fileOpenRequested, this, &ExplorerPage::_openFile);
    connect(&_state->selection(), &FileSelection::changed, this, &ExplorerPage::_renderDetails);
    connect(_state.get(), &ExplorerPageState::focusSearchRequested, this, [this] {
        _search->setFocus(Qt::ShortcutFocusReason);
        _search->selectAll();
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] { update(); });
    connect(_terminals, &TerminalManager::changed, this, [this] { _render(); });
    // Signals sent from here on can already reach _onListing() and _render(). Both cope with a
    // missing pane, and the _render() call at the end of the constructor catches up.
    _state->start();
    _pane = _makePane();
    _paneIdentity = _state->paneIdentity();
    connect(&_pane->state(), &FilesPaneState::changed, this, &ExplorerPage::_renderDetails);
    _filesArea->addWidget(_pane);
    _render();
}

ExplorerPage::~ExplorerPage()
{
    // The pane refers to the state's selection and operations; it goes first. The terminal
    // views go before the manager that owns their sessions.
    delete _pane;
    delete _terminalsView;
    delete _dock;
}

// Builds the pane with the callbacks through which it reaches the page. They capture the page and
// the pane holds the state's selection and operations, so it must not outlive either.
FilesPane* ExplorerPage::_makePane()
{
    EngineClient* client = _client;
    FilesPaneActions actions;
    actions.open = [this](const FileEntry& e) { _state->open(e); };
    actions.up = [this] { _state->up(); };
    actions.back = [this] { _state->back(); };
    actions.imageViewer = [this](const QList<FileEntry>& list, qsizetype index) {
        // An index of -1 or one past the end opens nothing, which keeps list.at() within its
        // range.
        if (index >= 0 && index < list.size())
            openImageViewer(this, list, list.at(index));
    };
    actions.list = [client](const QString& p) { return client->list(p); };
    actions.quickLook = [this](const QStringList& paths, qsizetype index) {
        // The preview finishes later, and the page is given as the context for that.
        // resultOrError() throws when the preview failed, so the failure becomes a message instead
        // of leaving the callback as an exception.
        whenFinished(systemLayer().preview(paths, int(index)), this, [](const QFuture<void>& shown) {
            try {
                resultOrError(shown);
            } catch (...) {
                MessageBar::instance().show(describeError(std::current_exception()));
            }
        });
    };
    actions.operations = &_state->operations();
    // The conversion to QFuture<void> drops the result, as the pane needs to know only when the
    // refresh is over.
    actions.refresh = [this] { return QFuture<void>(_state->refresh()); };
    actions.openTerminal = [this](const QString& folder) { _state->openTerminalInFolder(folder); };
    // One path to a line, with no newline after the last.
    actions.copyPaths = [](const QStringList& paths) { QGuiApplication::clipboard()->setText(paths.join(u'\n')); };
    actions.askName = [this](const QString& button, const QString& name, bool isFolder, const QString& title) {
        return askName(window(), button, name, isFolder, title);
    };
    actions.menu = [this](QPoint at, bool folderContext, bool clipboardHasPaths, int chosen) {
        return showFileMenu(this, at, folderContext, clipboardHasPaths, chosen);
    };
    actions.message = [](const QString& text) { MessageBar::instance().show(text); };
    actions.offer = [](const QString& text, const QString& label, std::function<void()> action) {
        MessageBar::instance().show(text, MessageAction { label, std::move(action) });
    };
    actions.withdraw = [](const QString& text) {
        // Hides the bar only if it still shows this very text, so a newer message is not taken
        // away with the old one.
        if (MessageBar::instance().text() == text)
            MessageBar::instance().hide();
    };
    actions.confirm = [this](const QString& title, const QString& text, const QString& confirmText) {
        return confirm(window(), title, text, confirmText);
    };
    const ExplorerTab& tab = _state->currentTab();
    const bool columns = _state->viewMode() == ViewMode::columns;
    auto* pane = new FilesPane(
        tab.path, _state->viewMode(), _state->hiddenShown(), _state->selection(), std::move(actions), columns);
    pane->setListing(_state->listing());
    // The pane starts with whatever search is active; an empty optional means a plain folder.
    pane->setSearch(_searchShown());
    return pane;
}

std::optional<FilesPane::Search> ExplorerPage::_searchShown() const
{
    // An empty query yields no search, and passing that on to the pane is how an earlier search is
    // cleared.
    if (_state->searchQuery().isEmpty())
        return std::nullopt;
    const ExplorerTab& tab = _state->currentTab();
    // The query and title are copied, so the summary keeps describing this search even if the tab
    // or the query changes before it is called.
    return FilesPane::Search { .root = tab.path,
        .summary = [query = _state->searchQuery(), title = tab.title()](
                       qsizetype shown) { return searchSummary(shown, query, title); } };
}

void ExplorerPage::_onListing()
{
    if (!_pane)
        return; // the first listing: the pane is made with it
    // The folder already shown (reload, search) keeps its state; another folder or tab, or
    // a return from another section, resets the pane.
    const QString identity = _state->paneIdentity();
    // _paneLeft forces a reset even for the same folder. In another section neither branch runs,
    // and the new listing is picked up by _resetPane() on the way back.
    if (identity == _paneIdentity && !_paneLeft) {
        _pane->setListing(_state->listing());
    } else if (_state->section() == Dest::files) {
        _resetPane();
    }
    _pane->setSearch(_searchShown());
}

// Takes the current tab's folder and listing as a fresh start. Clearing _columnsShown makes the
// next columns render call show() again, even when root, folder and hidden flag are unchanged.
void ExplorerPage::_resetPane()
{
    _paneIdentity = _state->paneIdentity();
    _paneLeft = false;
    _columnsShown.clear();
    _pane->reset(_state->currentTab().path, _state->listing());
}

// Brings the dock or terminal grid and the files view in line with the state. It runs on every
// render, so each step must be harmless when nothing has changed. A pane left for another section
// is reset first, before the mode and hidden flag are applied to it.
void ExplorerPage::_renderWorkArea()
{
    if (!_pane)
        return;
    if (_state->section() != Dest::files) {
        // Hidden with the files section; it comes back as a fresh pane, as a page built anew.
        _paneLeft = true;
        return;
    }
    if (_paneLeft)
        _resetPane();
    const WorkspaceLayout layout = _state->layout();
    if (layout == WorkspaceLayout::terminalsOnly) {
        // The grid replaces the dock, which starts afresh when it comes back.
        if (!_terminalsView) {
            // Done only when the grid is first made; later renders in this layout keep it and just
            // pass on the current folder.
            _dock->resetState();
            _terminalsView = new TerminalsView(*_terminals, _state->currentTab().path, _workArea);
            _workArea->layout()->addWidget(_terminalsView);
        }
        _terminalsView->setFolder(_state->currentTab().path);
        _dock->hide();
    } else {
        // The grid is dropped, not hidden, so the next terminals-only layout builds a new one. The
        // dock then gets its inputs again, since the folder may have changed meanwhile.
        delete _terminalsView;
        _dock->show();
        _dock->setInputs(layout == WorkspaceLayout::split, _state->dockPosition(), _state->currentTab().path);
    }

    const ViewMode mode = _state->viewMode();
    const bool columns = mode == ViewMode::columns;
    _pane->state().setMode(mode);
    _pane->setShowHidden(_state->hiddenShown());
    _pane->setColumnsStyle(columns);
    if (columns) {
        // The zero characters keep the parts apart: without them, root "/a" with path "/a/b" would
        // give the same text as root "/a/a" with path "/b".
        const QString shown = _state->treeRoot() + QChar(0) + _state->currentTab().path + QChar(0)
            + (_state->hiddenShown() ? u'1' : u'0');
        // Shown again only when one of the three parts differs or the pane was in the plain view;
        // other renders leave the columns as they are.
        if (!_paneInColumns || shown != _columnsShown)
            _columns->show(_state->treeRoot(), _state->currentTab().path, _state->hiddenShown(), _pane);
        _columnsShown = shown;
        _filesArea->setCurrentWidget(_columns);
    } else {
        // The columns must let go of the pane before the stack takes it back, and the stack must
        // hold it before it can be made current. If it was never lent out, it is still there.
        if (_paneInColumns) {
            _columns->releasePane();
            _filesArea->addWidget(_pane);
        }
        _filesArea->setCurrentWidget(_pane);
    }
    _paneInColumns = columns;
}

// Can be called at any time. Without the delete, _renderSectionPage() would see a page for the
// same section and keep the one from the old factory.
void ExplorerPage::setSectionPages(SectionPages pages)
{
    _sectionPages = std::move(pages);
    delete _sectionPage; // a page the earlier factory made
    _renderSectionPage();
}

void ExplorerPage::_renderSectionPage()
{
    const Dest section = _state->section();
    // Renders are frequent, so a page stays while its section does. A null page is not remembered:
    // the factory is asked again at the next render.
    if (_sectionPage && _sectionPageDest == section)
        return;
    // Leaving a section destroys its page, also on the way to the files section, so coming back
    // builds a new one.
    delete _sectionPage;
    if (section == Dest::files || !_sectionPages)
        return;
    _sectionPageDest = section;
    _sectionPage = _sectionPages(section, _sectionArea);
    if (_sectionPage)
        _sectionArea->layout()->addWidget(_sectionPage);
}

// Copies the whole state into the widgets each time instead of tracking what changed. It also runs
// when the terminals change, which is how their counts reach the toolbar.
void ExplorerPage::_render()
{
    ExplorerPageState& s = *_state;
    _sidebar->setVisible(s.sidebarShown());
    _sidebar->setSelected(s.selectedRow());
    const bool files = s.section() == Dest::files;
    _sections->setCurrentWidget(files ? _filesSection : _otherSection);
    // at() needs a valid index, so the state must always have one of the sidebar's rows selected.
    _sectionTitle->setText(s.sidebarRows().at(s.selectedRow()).label);
    _renderSectionPage();
    _sectionSidebarButton->setToolTip(s.sidebarShown() ? QStringLiteral("Recolher barra lateral (Ctrl+B)")
                                                       : QStringLiteral("Mostrar barra lateral (Ctrl+B)"));
    _sectionSidebarButton->setActive(s.sidebarShown());

    QStringList titles;
    for (const ExplorerTab& tab : s.tabs())
        titles.append(tab.title());
    _tabs->setTabs(titles, s.currentIndex());
    _search->setIdentity(s.paneIdentity());
    _search->setQuery(s.searchBoxText());

    FilesToolbarData d;
    d.path = s.currentTab().path;
    d.home = s.home();
    d.navigate = [this](const QString& p) { _state->navigate(p); };
    d.navigateTyped = [this](const QString& text) { _state->navigateTyped(text); };
    // back, forward and up stay unset when the state has no such step; the missing function itself
    // tells the toolbar so.
    if (s.canBack())
        d.back = [this] { _state->back(); };
    if (s.canForward())
        d.forward = [this] { _state->forward(); };
    if (s.canUp())
        d.up = [this] { _state->up(); };
    d.reload = [this] { _state->reload(); };
    d.viewMode = s.viewMode();
    d.setViewMode = [this](ViewMode m) { _state->setViewMode(m); };
    d.hiddenShown = s.hiddenShown();
    d.toggleHidden = [this] { _state->toggleHidden(); };
    d.detailsShown = s.detailsShown();
    d.toggleDetails = [this] { _state->toggleDetails(); };
    d.layout = s.layout();
    d.setLayout = [this](WorkspaceLayout l) { _state->setLayout(l); };
    d.dockPosition = s.dockPosition();
    d.terminals = s.terminals().count();
    d.runningTerminals = s.terminals().runningCount();
    d.newTerminal = [this] { _state->openTerminalInFolder(_state->currentTab().path); };
    d.sidebarShown = s.sidebarShown();
    d.toggleSidebar = [this] { _state->toggleSidebar(); };
    d.fileAction = [this](FileAction a) {
        // Checked at the time of the click, since the toolbar is filled before the first pane
        // exists.
        if (_pane)
            _pane->state().run(a);
    };
    _toolbar->setData(std::move(d));
    _renderWorkArea();
    // Comes last, as it reads the listing and the chosen entries from the pane that
    // _renderWorkArea() may just have reset.
    _renderDetails();
}

// Also called directly when the selection or the pane changes, which avoids a full render for each
// click on a file. While the panel is hidden nothing is gathered for it; the render that shows it
// fills it.
void ExplorerPage::_renderDetails()
{
    const bool shown = _state->section() == Dest::files && _state->detailsShown()
        && _state->layout() != WorkspaceLayout::terminalsOnly;
    _details->setVisible(shown);
    if (!shown)
        return;
    // Before the first pane there are no entries, so the panel gets an empty list, a count of 0
    // and no summary.
    const QList<FileEntry> listing = _pane ? _pane->state().listing() : QList<FileEntry>();
    const QString chosen = _pane ? selectionSummary(_pane->state().chosen()) : QString();
    _detailsPane->setInput(
        _state->selection().single(listing), listing, _state->currentTab().title(), listing.size(), chosen);
}

void ExplorerPage::_openFile(const FileEntry& entry, bool inApp)
{
    // The in-app viewer is tried only when asked for; if it declines the file, the desktop's
    // default program gets it.
    if (inApp && openFileViewer(this, entry))
        return;
    // fromLocalFile() escapes what a URL would read as syntax, so a name such as "a#1.txt" is not
    // cut at the "#".
    QDesktopServices::openUrl(QUrl::fromLocalFile(entry.path));
}

} // namespace pellara

#include "moc_explorer_page.cpp"
