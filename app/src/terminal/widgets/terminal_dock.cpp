/*
 * Lays out the explorer's content beside a terminal panel and rebuilds that panel from the
 * manager's state. Changes of mode, visibility or position and the change signals of manager and
 * theme ask for a render; requests join into one, which runs from the event loop, renews header
 * and body, then sets the geometry. Drags and resizes skip the rebuild and only set the geometry.
 * Controls hold a terminal's id and look the tab up when used, since it may be gone by then.
 * Terminal boxes still in use move from the old body to the new one.
 */
#include "terminal/widgets/terminal_dock.h"

#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_box.h"
#include "terminal/widgets/terminal_controls.h"
#include "terminal/widgets/terminal_dialogs.h"
#include "terminal/widgets/terminal_dock_header.h"
#include "terminal/widgets/terminal_view.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int headerHeight = 34;
constexpr int handleWidth = 6;

// Tells its owner how far the pointer moved while pressed: the dock's drag handles.
class DragArea : public QWidget {
public:
    // `moved` gets the step since the last move along `orientation` only, with right and down
    // positive. `released` may be empty; `moved` may not, since it is called unchecked.
    DragArea(Qt::Orientation orientation, std::function<void(int)> moved, std::function<void()> released,
        QWidget* parent)
        : QWidget(parent)
        , _orientation(orientation)
        , _moved(std::move(moved))
        , _released(std::move(released))
    {
        setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
    // True draws a vertical line through the middle, as between two columns; false draws a line
    // along the bottom edge, as under a header.
    bool rule = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::instance().scheme();
        QPainter p(this);
        p.fillRect(rect(), rule ? s.surface : s.surfaceContainer);
        if (rule)
            p.fillRect(QRect(width() / 2, 0, 1, height()), s.outlineVariant);
        else
            p.fillRect(QRect(0, height() - 1, width(), 1), s.outlineVariant);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Global coordinates are needed because a drag moves this very widget: local ones would
        // shift with it and falsify the steps.
        if (e->button() == Qt::LeftButton)
            _last = e->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A move event names no single button, so the set of held buttons is asked.
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPoint now = e->globalPosition().toPoint();
        const int delta = _orientation == Qt::Horizontal ? now.x() - _last.x() : now.y() - _last.y();
        // Moving the reference each time makes the steps add up: from 100 to 110 to 125 gives 10,
        // then 15.
        _last = now;
        if (delta)
            _moved(delta);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Runs after a plain click too, so pressing the handle or the header also returns the
        // keyboard to the terminal.
        if (e->button() == Qt::LeftButton && _released)
            _released();
    }

private:
    Qt::Orientation _orientation;
    std::function<void(int)> _moved;
    std::function<void()> _released;
    QPoint _last;
};

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
    return label;
}

} // namespace

TerminalDock::TerminalDock(TerminalManager& manager, QWidget* content, TerminalDockActions actions, QWidget* parent)
    : QWidget(parent)
    , _manager(manager)
    , _content(content)
    , _actions(std::move(actions))
{
    // The dock becomes the content's parent and so deletes it with itself. No layout manages
    // content, handle and panel; _place sets their geometry by hand.
    _content->setParent(this);
    auto* handle = new DragArea(
        Qt::Horizontal, [this](int dx) { dragBy(dx); }, [this] { _focusCurrent(); }, this);
    handle->rule = true;
    _handle = handle;
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("terminalPanel"));
    _panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The whole header is the drag handle while the panel is below. On the right its vertical
    // moves are dropped, and the separate handle does the resizing.
    auto* header = new DragArea(
        Qt::Vertical,
        [this](int dy) {
            if (_position == TerminalDockPosition::bottom)
                dragBy(dy);
        },
        [this] { _focusCurrent(); }, _panel);
    header->setFixedHeight(headerHeight);
    _header = header;
    // Most of these go through the dock, which knows the folder and the mode; the last three are
    // the owner's and are handed on as they are.
    TerminalDockHeaderActions headerActions;
    headerActions.add = [this] { _addTerminal(); };
    headerActions.select = [this](int id) { _selectTab(id); };
    headerActions.rename = [this](int id) { renameTerminal(this, _manager, _manager.tab(id)); };
    headerActions.close = [this](int id) { closeTerminal(this, _manager, _manager.tab(id)); };
    headerActions.toggleFollow = [this](int id) { _manager.toggleFollow(_manager.tab(id), _folder); };
    headerActions.chooseMode = [this](TerminalDockViewMode mode) { _chooseMode(mode); };
    headerActions.showPair = [this](int pair) { _selectPair(pair); };
    headerActions.flip = _actions.flip;
    headerActions.terminalsOnly = _actions.terminalsOnly;
    headerActions.hide = _actions.hide;
    // The header's empty parts pass presses and moves on to the drag area around it.
    _headerView = new TerminalDockHeader(std::move(headerActions), _header);
    auto* headerColumn = new QVBoxLayout(_header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(_headerView);
    column->addWidget(_header);
    // An empty body holds the place until the first render, which needs a widget here to replace.
    _body = new QWidget(_panel);
    column->addWidget(_body, 1);
    _panel->hide();
    _handle->hide();
    connect(&_manager, &TerminalManager::changed, this, &TerminalDock::_scheduleRender);
    connect(&Theme::instance(), &Theme::changed, this, &TerminalDock::_scheduleRender);
}

TerminalDockViewMode TerminalDock::effectiveMode() const
{
    // The chosen mode stays stored even when the number of terminals makes another one apply, so
    // code that draws or focuses asks here instead of reading _mode.
    return effectiveDockMode(_manager.count(), _mode);
}

int TerminalDock::panelExtent() const
{
    // The limits come from the dock's present size and the stored size is left alone, so a panel
    // squeezed by a small window gets its old size back when the window grows.
    if (_position == TerminalDockPosition::right)
        return rightPanelWidths(width()).clamp(_width);
    return bottomPanelHeights(height()).clamp(_height);
}

void TerminalDock::setInputs(bool visible, TerminalDockPosition position, const QString& folder)
{
    // These compare with the old fields, so they must be worked out before the assignments below.
    // The first folder ever given does not count as a change.
    const bool shown = visible && !_visible;
    const bool moved = position != _position;
    const bool folderChanged = _hasFolder && folder != _folder;
    _folder = folder;
    _hasFolder = true;
    _position = position;
    if (visible != _visible || moved) {
        _visible = visible;
        _scheduleRender();
    }
    // A hidden dock does not pass folder changes on.
    if (visible && folderChanged && !shown)
        _manager.follow(folder);
    // When the dock appears with a new folder in the same call, follow is not called; a first
    // terminal, if one is needed, opens in the folder stored above.
    if (shown)
        _ensureOne();
}

void TerminalDock::resetState()
{
    // Shown again later, it starts as when first opened: with a terminal if none is left.
    _visible = false;
    // Sizes and mode repeat the initial values in the class definition and must be changed
    // together with them. Position and folder are kept.
    _height = 280;
    _width = 480;
    _mode = TerminalDockViewMode::single;
    _scheduleRender();
}

void TerminalDock::setMode(TerminalDockViewMode mode)
{
    _mode = mode;
    _scheduleRender();
}

void TerminalDock::dragBy(int delta)
{
    // A positive delta shrinks the panel: a width of 480 dragged by 20 asks for 460. The clamped
    // result is stored, so pulling past a limit builds up no distance that must be undone on the
    // way back.
    if (_position == TerminalDockPosition::right)
        _width = rightPanelWidths(width()).clamp(_width - delta);
    else
        _height = bottomPanelHeights(height()).clamp(_height - delta);
    // Only the geometry changes, so no terminal is rebuilt during a drag.
    _place();
}

void TerminalDock::_ensureOne()
{
    // After the current frame, so showing the dock never waits on a shell.
    QPointer<TerminalDock> self(this);
    // The conditions are tested when the timer fires, because by then the dock may be hidden again
    // or the manager may have gained a terminal.
    QTimer::singleShot(0, this, [self] {
        if (self && self->_visible && self->_manager.count() == 0)
            self->_manager.add(self->_folder, std::nullopt);
    });
}

void TerminalDock::_addTerminal()
{
    _manager.add(_folder, std::nullopt);
    // Explorer mode shows only the follower, so a new terminal could stay out of sight there.
    if (_mode == TerminalDockViewMode::explorer)
        _mode = TerminalDockViewMode::single;
    _scheduleRender();
}

void TerminalDock::_openExplorerView()
{
    // This view needs a follower to show. An existing one is selected; otherwise the active
    // terminal is switched to following the current folder. Without any terminal, only the mode
    // changes.
    TerminalTab* follower = _manager.follower();
    if (!follower) {
        if (TerminalTab* active = _manager.active())
            _manager.toggleFollow(active, _folder);
    } else {
        _manager.select(follower);
    }
    _mode = TerminalDockViewMode::explorer;
    _scheduleRender();
}

void TerminalDock::_focusCurrent()
{
    // In explorer mode the terminal on screen is the follower, which need not be the active one.
    TerminalTab* tab = effectiveMode() == TerminalDockViewMode::explorer ? _manager.follower() : _manager.active();
    if (!tab)
        return;
    // The search covers all descendants, so it finds a box inside a pane cell as well as one
    // placed directly in the body.
    for (TerminalBox* box : _body->findChildren<TerminalBox*>())
        if (box->session() == tab->session && box->isVisible())
            box->view()->setFocus(Qt::OtherFocusReason);
}

void TerminalDock::_selectPair(int pair)
{
    const QList<TerminalTab*> tabs = _manager.tabs();
    if (tabs.isEmpty())
        return;
    // Selecting the first tab of a pair brings up that pair. With 5 tabs, pair 1 selects index 2,
    // while pair 9 would ask for 18 and gets 4.
    _manager.select(tabs.at(std::clamp(2 * pair, 0, int(tabs.size()) - 1)));
}

void TerminalDock::_scheduleRender()
{
    // Deferred: a click on a control of the panel may be what changed the manager.
    if (_renderScheduled)
        return;
    _renderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so a change made during the render schedules another pass
        // instead of being lost.
        _renderScheduled = false;
        _render();
    });
}

void TerminalDock::_render()
{
    // The panel's colour is set on each pass because a theme change arrives as an ordinary render.
    const ColorScheme& s = Theme::instance().scheme();
    QPalette pal = _panel->palette();
    pal.setColor(QPalette::Window, s.surfaceContainerLow);
    _panel->setPalette(pal);
    // A hidden panel keeps its old header and body; showing it schedules a render, which brings
    // them up to date.
    if (_visible) {
        _renderHeader();
        _renderBody();
    }
    _place();
}

void TerminalDock::_place()
{
    const QRect all = rect();
    if (!_visible) {
        _panel->hide();
        _handle->hide();
        _content->setGeometry(all);
        return;
    }
    if (_position == TerminalDockPosition::right) {
        const int w = panelExtent();
        // In a dock 1200 wide with a panel of 480, the content gets 1200 - 480 - 6 = 714, the
        // handle starts at 714 and the panel at 720. The floor of 0 keeps a narrow dock from
        // giving the content a negative width.
        const int contentWidth = std::max(0, all.width() - w - handleWidth);
        _content->setGeometry(0, 0, contentWidth, all.height());
        _handle->setGeometry(contentWidth, 0, handleWidth, all.height());
        _panel->setGeometry(contentWidth + handleWidth, 0, w, all.height());
        _handle->show();
        _header->setCursor(Qt::ArrowCursor);
    } else {
        const int h = panelExtent();
        _content->setGeometry(0, 0, all.width(), std::max(0, all.height() - h));
        _panel->setGeometry(0, all.height() - h, all.width(), h);
        // Below the content the header takes over as handle, and its cursor shows that.
        _handle->hide();
        _header->setCursor(Qt::SizeVerCursor);
    }
    _panel->show();
    _panel->raise();
}

void TerminalDock::resizeEvent(QResizeEvent*)
{
    _place();
}

void TerminalDock::_renderHeader()
{
    _headerView->render({ _manager.tabs(), _manager.active(), _manager.activeIndex(), _manager.follower(),
        effectiveMode(), _position == TerminalDockPosition::right });
}

void TerminalDock::_selectTab(int id)
{
    TerminalTab* tab = _manager.tab(id);
    if (!tab)
        return;
    _manager.select(tab);
    // Explorer mode shows just the follower, so picking another tab would leave the body unchanged
    // without this step to single mode.
    if (effectiveMode() == TerminalDockViewMode::explorer && !tab->followFolder) {
        _mode = TerminalDockViewMode::single;
        _scheduleRender();
    }
}

void TerminalDock::_chooseMode(TerminalDockViewMode mode)
{
    if (mode == TerminalDockViewMode::explorer)
        _openExplorerView();
    else
        setMode(mode);
}

TerminalBox* TerminalDock::_box(TerminalTab* tab, bool autofocus, bool highlighted, int margin, QWidget* parent)
{
    TerminalBoxOptions options;
    options.autofocus = autofocus;
    options.highlighted = highlighted;
    options.margin = margin;
    const int id = tab->id;
    options.onPress = [this, id] { _manager.select(_manager.tab(id)); };
    return _boxes.take(id, tab->session.data(), options, parent);
}

// The cell is built anew on each render with the tab's title and state copied in; only the box
// inside it can outlast the cell.
QWidget* TerminalDock::_paneCell(TerminalTab* tab, bool selected, const QString& badge, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const int id = tab->id;
    CellHeaderData d;
    d.title = tab->title();
    d.selected = selected;
    d.running = tab->program.has_value();
    d.badge = badge;
    d.select = [this, id] { _manager.select(_manager.tab(id)); };
    d.rename = [this, id] { renameTerminal(this, _manager, _manager.tab(id)); };
    auto* header = new CellHeader(std::move(d), 22, cell);
    header->addButton(followButton(
        tab->followFolder, [this, id] { _manager.toggleFollow(_manager.tab(id), _folder); }, header, 20));
    header->addButton(new CompactButton(
        QStringLiteral("close"), QStringLiteral("Fechar o terminal"),
        [this, id] { closeTerminal(this, _manager, _manager.tab(id)); }, 20, header));
    column->addWidget(header);
    column->addWidget(_box(tab, selected, selected, 0, cell), 1);
    return cell;
}

void TerminalDock::_renderBody()
{
    // This call and dropUntaken must enclose every use of _box: a box not taken between them is
    // deleted.
    _boxes.startRebuild();
    auto* body = new QWidget(_panel);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(8, 6, 8, 8);
    const QList<TerminalTab*> tabs = _manager.tabs();
    TerminalTab* active = _manager.active();
    TerminalTab* follower = _manager.follower();
    const TerminalDockViewMode mode = effectiveMode();
    if (!active) {
        layout->addWidget(centredText(QStringLiteral("Nenhum terminal aberto"), body));
    } else if (mode == TerminalDockViewMode::single) {
        // A single terminal fills the panel to its edges; the spacing comes from the box's own
        // margin of 8 instead of the layout.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_box(active, true, false, 8, body), 1);
    } else if (mode == TerminalDockViewMode::explorer) {
        if (!follower) {
            layout->addStretch(1);
            auto* icon = new QLabel(body);
            icon->setPixmap(materialPixmap(
                QStringLiteral("link_off"), Theme::instance().scheme().onSurfaceVariant, 32, devicePixelRatioF()));
            icon->setAlignment(Qt::AlignCenter);
            layout->addWidget(icon);
            layout->addWidget(centredText(QStringLiteral("Nenhum terminal acompanhando o Explorer"), body));
            const int id = active->id;
            auto* link = new CompactButton(
                QStringLiteral("link"), QString(), [this, id] { _manager.toggleFollow(_manager.tab(id), _folder); }, 18,
                body);
            link->setLabel(QStringLiteral("Vincular \"%1\" ao Explorer").arg(active->title()), true);
            auto* centre = new QHBoxLayout;
            centre->addStretch(1);
            centre->addWidget(link);
            centre->addStretch(1);
            layout->addLayout(centre);
            layout->addStretch(1);
        } else {
            layout->addWidget(_paneCell(follower, true, QStringLiteral("Acompanhando Explorer"), body), 1);
        }
    } else {
        // The end is exclusive, so a range from 2 to 3 gives one cell, which takes all the space.
        // On the right the cells are stacked; below the content they stand side by side.
        const IndexRange pair = terminalPairFor(int(tabs.size()), _manager.activeIndex());
        QBoxLayout* cells
            = _position == TerminalDockPosition::right ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        cells->setSpacing(8);
        for (int i = pair.first; i < pair.end; ++i)
            cells->addWidget(_paneCell(tabs.at(i), tabs.at(i) == active, QString(), body), 1);
        layout->addLayout(cells, 1);
    }
    // Boxes move to the new body before the old one goes; unused ones end with it.
    _boxes.dropUntaken();
    auto* column = static_cast<QVBoxLayout*>(_panel->layout());
    delete column->replaceWidget(_body, body); // the old item, not the widget
    // The old cells, labels and buttons are children of the old body and go with it, so no pointer
    // to them may be kept across a render.
    delete _body;
    _body = body;
    column->setStretchFactor(_body, 1);
}

} // namespace pellara

#include "moc_terminal_dock.cpp"
