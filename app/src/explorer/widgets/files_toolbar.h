#pragma once
// The bar above the files: sidebar and history buttons, the breadcrumb, the "new", share and
// view-mode controls, the layouts, and the details and "more" buttons.

#include "explorer/explorer_page_state.h"
#include "files/file_action.h"
#include "files/view_mode.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace pellara {

class Breadcrumb;
class ToolButton;

// Everything the toolbar shows and does; an empty action draws its button disabled.
struct FilesToolbarData {
    QString path;
    QString home;
    std::function<void(const QString&)> navigate;
    std::function<void(const QString&)> navigateTyped; // the path field's text
    std::function<void()> back, forward, up, reload;
    ViewMode viewMode = ViewMode::tree;
    std::function<void(ViewMode)> setViewMode;
    bool hiddenShown = false;
    std::function<void()> toggleHidden;
    bool detailsShown = true;
    std::function<void()> toggleDetails;
    WorkspaceLayout layout = WorkspaceLayout::filesOnly;
    std::function<void(WorkspaceLayout)> setLayout;
    TerminalDockPosition dockPosition = TerminalDockPosition::bottom;
    int terminals = 0;
    int runningTerminals = 0;
    std::function<void()> newTerminal;
    bool sidebarShown = true;
    std::function<void()> toggleSidebar;
    std::function<void(FileAction)> fileAction;
};

class FilesToolbar : public QWidget {
    Q_OBJECT
public:
    explicit FilesToolbar(QWidget* parent = nullptr);
    void setData(FilesToolbarData data);
    bool compact() const { return _compact; }
    Breadcrumb* breadcrumb() const { return _breadcrumb; }
    // A button by its tooltip (tests and accessibility).
    ToolButton* button(const QString& tooltip) const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void _rebuild();
    void _rebuildControls();

    FilesToolbarData _data;
    bool _compact = false;
    QHBoxLayout* _row;
    QWidget* _left; // sidebar and history groups
    QWidget* _right; // everything after the breadcrumb
    Breadcrumb* _breadcrumb;
};

} // namespace pellara
