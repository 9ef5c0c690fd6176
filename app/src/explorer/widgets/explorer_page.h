#pragma once
// The main screen: the sidebar and the content area of the chosen section; for files, the
// tab strip, the toolbar and the files pane (or the columns view around it). The page keeps
// one files pane, reset to each folder and tab and on each return from another section; the
// file operations belong to the page's state, not to the pane.

#include "explorer/explorer_page_state.h"
#include "files/widgets/files_pane.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QSplitter;
class QStackedWidget;
class QLabel;

namespace pellara {

class ColumnsView;
class DetailsPane;
class DetailsSide;
class EngineClient;
class FilesToolbar;
class SearchBox;
class Sidebar;
class TabStrip;
class TerminalDock;
class TerminalManager;
class TerminalsView;
class ToolButton;

class ExplorerPage : public QWidget {
    Q_OBJECT
public:
    using ClientFactory = std::function<EngineClient*(QObject* parent)>;
    // The page of a section other than the files, a child of `parent` (may be null).
    using SectionPages = std::function<QWidget*(Dest dest, QWidget* parent)>;

    // The page with the client of the running engine.
    explicit ExplorerPage(QWidget* parent = nullptr);
    // `terminals` (not owned) defaults to the page's own manager; `afterFirstListing` runs once,
    // when the first listing has finished.
    ExplorerPage(ClientFactory makeClient, QWidget* parent, TerminalManager* terminals = nullptr,
        std::function<void()> afterFirstListing = {});
    ~ExplorerPage() override;

    ExplorerPageState& state() { return *_state; }
    EngineClient* client() const { return _client; }
    FilesPane* filesPane() const { return _pane; }
    ColumnsView* columnsView() const { return _columns; }
    FilesToolbar* toolbar() const { return _toolbar; }
    TabStrip* tabStrip() const { return _tabs; }
    SearchBox* searchBox() const { return _search; }
    Sidebar* sidebar() const { return _sidebar; }
    DetailsSide* detailsSide() const { return _details; }
    DetailsPane* detailsPane() const { return _detailsPane; }
    // Who builds the other sections' pages; without it their area stays empty.
    void setSectionPages(SectionPages pages);

protected:
    // Tab walks the page in the order it is laid out (see ui/keyboard_focus).
    bool focusNextPrevChild(bool next) override;

private:
    void _render();
    void _renderWorkArea();
    void _renderSectionPage();
    void _onListing();
    // The pane afresh at the current tab's folder and listing.
    void _resetPane();
    FilesPane* _makePane();
    std::optional<FilesPane::Search> _searchShown() const;
    void _openFile(const FileEntry& entry, bool inApp);
    void _renderDetails();

    std::unique_ptr<TerminalManager> _ownTerminals;
    TerminalManager* _terminals;
    EngineClient* _client; // child
    std::unique_ptr<ExplorerPageState> _state;

    QSplitter* _splitter;
    Sidebar* _sidebar;
    QStackedWidget* _sections;
    QWidget* _filesSection;
    QWidget* _otherSection;
    QLabel* _sectionTitle;
    ToolButton* _sectionSidebarButton;
    QWidget* _sectionArea;
    SectionPages _sectionPages;
    QPointer<QWidget> _sectionPage; // the shown section's page, made by _sectionPages
    Dest _sectionPageDest = Dest::files;
    TabStrip* _tabs;
    SearchBox* _search;
    FilesToolbar* _toolbar;
    QWidget* _workArea;
    TerminalDock* _dock; // the files area with the terminals' panel
    QStackedWidget* _filesArea;
    QPointer<TerminalsView> _terminalsView; // only in the terminals-only layout
    FilesPane* _pane = nullptr; // child, made once
    ColumnsView* _columns;
    DetailsSide* _details;
    DetailsPane* _detailsPane;
    QString _paneIdentity;
    bool _paneLeft = false; // another section was shown since the pane was last reset
    bool _paneInColumns = false;
    QString _columnsShown; // what the columns view was last shown for
};

} // namespace pellara
