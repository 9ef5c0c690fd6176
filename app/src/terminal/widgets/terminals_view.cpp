/*
 * Keeps the shown terminals laid out in a grid that is thrown away and rebuilt whenever the
 * manager, the theme or the maximised choice changes. Those changes pass through a zero timer, so
 * several in one turn of the event loop cost one rebuild. A rebuild reads the tabs, makes a cell
 * for each one to be shown and swaps the new grid for the old, while the terminal boxes come from
 * a store keyed by tab id. Buttons in the cells act on the manager or on the maximised id and
 * leave the redrawing to the next rebuild.
 */
#include "terminal/widgets/terminals_view.h"

#include "terminal/terminal_layout.h"
#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_box.h"
#include "terminal/widgets/terminal_controls.h"
#include "terminal/widgets/terminal_dialogs.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellara {

TerminalsView::TerminalsView(TerminalManager& manager, const QString& folder, QWidget* parent)
    : QWidget(parent)
    , _manager(manager)
    , _folder(folder)
{
    setObjectName(QStringLiteral("terminalsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 0);
    _count = new QLabel(this);
    QFont f = _count->font();
    f.setWeight(QFont::DemiBold);
    _count->setFont(f);
    header->addWidget(_count, 1);
    auto* add = new CompactButton(
        QStringLiteral("add"), QString(),
        [this] {
            // Cleared first, so that the next rebuild shows the new terminal instead of only the
            // maximised one.
            _maximised.reset();
            _manager.add(_folder, std::nullopt);
        },
        18, this);
    add->setLabel(QStringLiteral("Novo terminal"), false);
    header->addWidget(add);
    column->addLayout(header);
    // An empty placeholder: _render() swaps its grid for whatever _grid holds, so one must be in
    // the layout before the first call.
    _grid = new QWidget(this);
    column->addWidget(_grid, 1);
    connect(&_manager, &TerminalManager::changed, this, &TerminalsView::_scheduleRender);
    connect(&Theme::instance(), &Theme::changed, this, &TerminalsView::_scheduleRender);
    _render();
}

void TerminalsView::setFolder(const QString& folder)
{
    if (folder == _folder)
        return;
    _folder = folder;
    // No rebuild is asked for here; the add and follow buttons read _folder when clicked, so
    // existing cells use the new folder too.
    _manager.follow(folder);
}

void TerminalsView::setMaximised(std::optional<int> id)
{
    _maximised = id;
    _scheduleRender();
}

void TerminalsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_ensured)
        return;
    // Set before the timer runs, so later shows don't add another terminal after the user has
    // closed the last one. The count is checked when the timer fires, so a terminal added in the
    // meantime prevents a second.
    _ensured = true;
    QPointer<TerminalsView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_manager.count() == 0)
            self->_manager.add(self->_folder, std::nullopt);
    });
}

void TerminalsView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::instance().scheme().surfaceContainerLow);
}

// Delays the rebuild until control is back in the event loop. The maximise button lives inside the
// grid that _render() deletes, so a direct call would destroy it during its own click.
void TerminalsView::_scheduleRender()
{
    if (_renderScheduled)
        return;
    _renderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so a change that arrives during the rebuild schedules another
        // one.
        _renderScheduled = false;
        _render();
    });
}

QWidget* TerminalsView::_cell(TerminalTab* tab, QWidget* parent)
{
    // The callbacks keep the id, not the tab pointer, and look the tab up when they run, because
    // the tab may be gone by then.
    const int id = tab->id;
    const bool active = tab == _manager.active();
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    CellHeaderData d;
    d.title = tab->title();
    d.selected = active;
    d.running = tab->program.has_value();
    d.select = [this, id] { _manager.select(_manager.tab(id)); };
    d.rename = [this, id] { renameTerminal(this, _manager, _manager.tab(id)); };
    auto* header = new CellHeader(std::move(d), 28, cell);
    header->addButton(followButton(
        tab->followFolder, [this, id] { _manager.toggleFollow(_manager.tab(id), _folder); }, header, 24));
    header->addButton(new CompactButton(
        QStringLiteral("edit"), QStringLiteral("Renomear"),
        [this, id] { renameTerminal(this, _manager, _manager.tab(id)); }, 24, header));
    // An empty _maximised equals no id, so without a maximised terminal each cell offers to
    // maximise.
    const bool isMax = _maximised == id;
    header->addButton(new CompactButton(
        isMax ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"),
        isMax ? QStringLiteral("Voltar à divisão") : QStringLiteral("Ver só este"),
        [this, id, isMax] { setMaximised(isMax ? std::nullopt : std::optional<int>(id)); }, 24, header));
    header->addButton(new CompactButton(
        QStringLiteral("close"), QStringLiteral("Fechar o terminal"),
        [this, id] { closeTerminal(this, _manager, _manager.tab(id)); }, 24, header));
    column->addWidget(header);

    TerminalBoxOptions options;
    // The keyboard follows the active terminal, also when the grid replaces the dock.
    options.autofocus = active;
    options.highlighted = active;
    options.onPress = [this, id] { _manager.select(_manager.tab(id)); };
    TerminalBox* box = _boxes.take(id, tab->session.data(), options, cell);
    column->addWidget(box, 1);
    return cell;
}

void TerminalsView::_render()
{
    const QList<TerminalTab*> all = _manager.tabs();
    const int total = int(all.size());
    // Counts all the tabs, also while one is maximised: with three open and one shown it still
    // says "3 terminais".
    _count->setText(total == 1 ? QStringLiteral("1 terminal") : QStringLiteral("%1 terminais").arg(total));
    _count->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurface.name()));

    QList<TerminalTab*> shown = all;
    if (_maximised) {
        if (TerminalTab* t = _manager.tab(*_maximised))
            shown = { t };
        else
            _maximised.reset();
    }
    _boxes.startRebuild();
    auto* grid = new QWidget(this);
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    int next = 0;
    // The row lengths must add up to the number of shown tabs, since next runs on across rows:
    // lengths 2 and 1 would place tabs 0 and 1 in the first row and tab 2 in the second.
    for (int length : gridRows(int(shown.size()))) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (int i = 0; i < length; ++i)
            row->addWidget(_cell(shown.at(next++), grid), 1);
        rows->addLayout(row, 1);
    }
    // Must come after the loop, when each shown tab's cell has taken its box; the old grid is
    // deleted only after that.
    _boxes.dropUntaken();
    delete layout()->replaceWidget(_grid, grid); // the old item, not the widget
    delete _grid;
    _grid = grid;
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(_grid, 1);
}

} // namespace pellara

#include "moc_terminals_view.cpp"
