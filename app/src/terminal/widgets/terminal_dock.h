#pragma once
// The terminal dock: the explorer's content with a resizable panel below or to its right. The
// panel's header holds the strip of terminal tabs and the dock's buttons; its body shows one
// terminal, the terminal that follows the explorer, or a pair. Sizes and the chosen mode live
// as long as the dock; the terminals themselves live in the manager.

#include "terminal/terminal_layout.h"

#include "terminal/widgets/terminal_box.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace pellara {

class TerminalDockHeader;
class TerminalManager;
struct TerminalTab;

struct TerminalDockActions {
    std::function<void()> hide;
    std::function<void()> flip;
    std::function<void()> terminalsOnly;
};

class TerminalDock : public QWidget {
    Q_OBJECT
public:
    TerminalDock(TerminalManager& manager, QWidget* content, TerminalDockActions actions, QWidget* parent = nullptr);

    void setInputs(bool visible, TerminalDockPosition position, const QString& folder);
    // Back to the first sizes and mode (after the terminals-only layout replaced the dock).
    void resetState();

    bool panelVisible() const { return _visible; }
    TerminalDockPosition position() const { return _position; }
    TerminalDockViewMode chosenMode() const { return _mode; }
    TerminalDockViewMode effectiveMode() const;
    int storedHeight() const { return _height; }
    int storedWidth() const { return _width; }
    // The panel's current size across the dock (width on the right, height below).
    int panelExtent() const;
    QWidget* panel() const { return _panel; }
    QWidget* header() const { return _header; }
    QWidget* body() const { return _body; }
    // Resizes as a drag of the handle by `delta` points would (towards the content: positive).
    void dragBy(int delta);
    void setMode(TerminalDockViewMode mode);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void _scheduleRender();
    void _render();
    void _renderHeader();
    void _selectTab(int id);
    void _chooseMode(TerminalDockViewMode mode);
    void _renderBody();
    void _place();
    void _ensureOne();
    void _addTerminal();
    void _openExplorerView();
    void _selectPair(int pair);
    // The keyboard goes to the terminal shown as the current one.
    void _focusCurrent();
    QWidget* _paneCell(TerminalTab* tab, bool selected, const QString& badge, QWidget* parent);
    TerminalBox* _box(TerminalTab* tab, bool autofocus, bool highlighted, int margin, QWidget* parent);

    TerminalManager& _manager;
    QWidget* _content;
    TerminalDockActions _actions;
    QWidget* _handle;
    QWidget* _panel;
    QWidget* _header;
    TerminalDockHeader* _headerView;
    QWidget* _body = nullptr;
    TerminalBoxes _boxes;
    bool _visible = false;
    TerminalDockPosition _position = TerminalDockPosition::bottom;
    QString _folder;
    bool _hasFolder = false;
    int _height = 280;
    int _width = 480;
    TerminalDockViewMode _mode = TerminalDockViewMode::single;
    bool _renderScheduled = false;
};

} // namespace pellara
