/*
 * Shows the bar over the files and remakes its buttons from one stored data value. setData keeps
 * the data, points the breadcrumb at its path and calls _rebuild, which also runs on a theme
 * change and when a resize crosses the compact limit. A rebuild empties the left and right holders
 * and fills them with new button groups, while the breadcrumb stays the same widget. Replaced
 * buttons exist until the event loop deletes them, so they carry a "stale" property that the
 * lookups skip.
 */
#include "explorer/widgets/files_toolbar.h"

#include "explorer/crumbs.h"
#include "explorer/widgets/breadcrumb.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace pellara {

namespace {

// A menu under `button` that pops up without waiting and goes once it has closed (a picked
// entry is reported after the menu hides, so the deletion waits a turn).
QMenu* popupMenu(QWidget* button)
{
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        // The menu is the context of the queued call, so the call is dropped if the button, its
        // parent, is destroyed first.
        QMetaObject::invokeMethod(
            menu, [menu] { menu->deleteLater(); }, Qt::QueuedConnection);
    });
    return menu;
}

} // namespace

FilesToolbar::FilesToolbar(QWidget* parent)
    : QWidget(parent)
    , _row(new QHBoxLayout(this))
    , _left(new QWidget(this))
    , _right(new QWidget(this))
    , _breadcrumb(new Breadcrumb(QString(), QString(), {}, this))
{
    setFixedHeight(52);
    // The height of 52 less 7 above and 8 below leaves 37 for the controls; paintEvent draws its
    // dividing line in the last pixel of the bottom margin.
    _row->setContentsMargins(10, 7, 10, 8);
    _row->setSpacing(8);
    _row->addWidget(_left);
    // The stretch gives the breadcrumb the spare width and so keeps the right holder at the far
    // end.
    _row->addWidget(_breadcrumb, 1);
    _row->addWidget(_right);
    // Each layout installs itself on its holder; clear() and _rebuildControls reach it through
    // layout(), and the cast below relies on its type.
    new QHBoxLayout(_left);
    new QHBoxLayout(_right);
    for (QWidget* w : { _left, _right }) {
        w->layout()->setContentsMargins(0, 0, 0, 0);
        static_cast<QHBoxLayout*>(w->layout())->setSpacing(8);
    }
    connect(&Theme::instance(), &Theme::changed, this, [this] { _rebuild(); });
}

void FilesToolbar::setData(FilesToolbarData data)
{
    // `data` is moved from here, so the lines below read `_data`.
    _data = std::move(data);
    _breadcrumb->setPath(_data.path, _data.home);
    _rebuild();
}

void FilesToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // _rebuildControls stores the new value in `_compact`, so dragging the window on one side of
    // the limit rebuilds nothing.
    if (isCompactToolbar(width()) != _compact)
        _rebuild();
}

ToolButton* FilesToolbar::button(const QString& tooltip) const
{
    // The tooltip must match exactly, and some change with the state: the sidebar button has one
    // text while the sidebar is shown and another while it is hidden. A button the current layout
    // leaves out gives null.
    for (ToolButton* b : findChildren<ToolButton*>())
        if (b->toolTip() == tooltip && !b->property("stale").toBool())
            return b;
    return nullptr;
}

static void clear(QWidget* holder)
{
    // takeAt hands over the layout item but not its widget, so the item is deleted here and the
    // widget separately.
    while (QLayoutItem* item = holder->layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // The mark goes on each inner button as well as on the group, because the lookups test
            // only the button's own property.
            for (ToolButton* b : w->findChildren<ToolButton*>())
                b->setProperty("stale", true);
            w->setProperty("stale", true);
            // Deferred deletion keeps a button alive when the rebuild was started from that
            // button's own action.
            w->deleteLater();
        }
        delete item;
    }
}

static QList<ToolButton*> liveButtons(const QWidget* toolbar)
{
    QList<ToolButton*> live;
    for (ToolButton* b : toolbar->findChildren<ToolButton*>())
        if (!b->property("stale").toBool())
            live.append(b);
    return live;
}

void FilesToolbar::_rebuild()
{
    // The keyboard focus stays on the same button across the rebuild (its state may differ).
    const qsizetype focused = liveButtons(this).indexOf(qobject_cast<ToolButton*>(QApplication::focusWidget()));
    // The focused position is read before this call because clear() hides the old groups, which
    // can take the focus off their button.
    _rebuildControls();
    for (QWidget* holder : { _left, _right })
        for (int i = 0; i < holder->layout()->count(); ++i)
            if (QWidget* w = holder->layout()->itemAt(i)->widget(); w && isVisible())
                w->show(); // now, not on the layout's queued show
    const QList<ToolButton*> now = liveButtons(this);
    // The position is -1 when the focus was outside the toolbar's buttons. If position 9 had the
    // focus and only 8 buttons exist now, the focus is left alone.
    if (focused >= 0 && focused < now.size())
        now.at(focused)->setFocus(Qt::TabFocusReason);
}

void FilesToolbar::_rebuildControls()
{
    // Set first, since the labels below depend on it.
    _compact = isCompactToolbar(width());
    _breadcrumb->setNavigate(_data.navigate);
    _breadcrumb->setTyped(_data.navigateTyped);
    clear(_left);
    clear(_right);
    auto* left = _left->layout();
    auto* right = _right->layout();
    const FilesToolbarData& d = _data;

    auto* sidebarGroup = new ToolGroup(_left);
    auto* sidebar = new ToolButton(QStringLiteral("view_sidebar"),
        d.sidebarShown ? QStringLiteral("Recolher barra lateral (Ctrl+B)")
                       : QStringLiteral("Mostrar barra lateral (Ctrl+B)"),
        d.toggleSidebar, sidebarGroup);
    sidebar->setMirrored(true);
    sidebar->setActive(d.sidebarShown);
    sidebarGroup->add(sidebar);
    left->addWidget(sidebarGroup);

    auto* history = new ToolGroup(_left);
    history->add(new ToolButton(QStringLiteral("arrow_back"), QStringLiteral("Voltar (Ctrl+[)"), d.back, history));
    history->add(
        new ToolButton(QStringLiteral("arrow_forward"), QStringLiteral("Avançar (Ctrl+])"), d.forward, history));
    history->add(new ToolButton(QStringLiteral("arrow_upward"), QStringLiteral("Pasta acima (Ctrl+↑)"), d.up, history));
    left->addWidget(history);

    // Builds a click handler for one file action. The handler owns a copy of the callback, so it
    // does not depend on `_data`, and it does nothing when the callback is empty.
    auto action = [fileAction = d.fileAction](FileAction a) {
        return [fileAction, a] {
            if (fileAction)
                fileAction(a);
        };
    };

    // With only terminals on screen, a new-terminal button takes the place of the creation, share
    // and view-mode groups.
    if (d.layout == WorkspaceLayout::terminalsOnly) {
        auto* group = new ToolGroup(_right);
        auto* button = new ToolButton(QStringLiteral("add"), QStringLiteral("Novo terminal"), d.newTerminal, group);
        if (!_compact)
            button->setLabel(QStringLiteral("Novo terminal"));
        group->add(button);
        right->addWidget(group);
    } else {
        auto* newGroup = new ToolGroup(_right);
        auto* newButton = new ToolButton(QStringLiteral("add"), QStringLiteral("Nova pasta ou arquivo"), {}, newGroup);
        newButton->setLabel(_compact ? QString() : QStringLiteral("Novo"), true);
        // The action is set after construction because the handler needs the button's pointer to
        // place the menu. It captures by value since it runs long after this function has
        // returned.
        newButton->setAction([newButton, action] {
            QMenu* menu = popupMenu(newButton);
            // The text after the tab is only drawn in the menu's shortcut column; it registers no
            // shortcut.
            QObject::connect(menu->addAction(QStringLiteral("Nova pasta\tCtrl+Shift+N")), &QAction::triggered, menu,
                action(FileAction::newFolder));
            QObject::connect(menu->addAction(QStringLiteral("Novo arquivo")), &QAction::triggered, menu,
                action(FileAction::newFile));
            menu->popup(newButton->mapToGlobal(QPoint(0, newButton->height() + 4)));
        });
        newGroup->add(newButton);
        right->addWidget(newGroup);

#ifdef Q_OS_MACOS
        // AirDrop exists only there; elsewhere the button could only fail.
        auto* share = new ToolGroup(_right);
        share->add(
            new ToolButton(QStringLiteral("share"), QStringLiteral("AirDrop"), action(FileAction::airdrop), share));
        right->addWidget(share);
#endif

        auto* modes = new ToolGroup(_right);
        // The table's order is the order of the buttons from left to right. The tooltips hold
        // non-ASCII letters, hence the conversion from UTF-8 below.
        const struct {
            ViewMode mode;
            const char* icon;
            const char* tooltip;
        } modeButtons[] = {
            { ViewMode::tree, "account_tree", "Lista com setinha nas pastas" },
            { ViewMode::columns, "view_column", "Colunas" },
            { ViewMode::list, "view_list", "Lista simples" },
            { ViewMode::icons, "grid_view", "Ícones" },
        };
        for (const auto& m : modeButtons) {
            auto* b = new ToolButton(
                QString::fromUtf8(m.icon), QString::fromUtf8(m.tooltip),
                [set = d.setViewMode, mode = m.mode] {
                    if (set)
                        set(mode);
                },
                modes);
            b->setSelected(d.viewMode == m.mode);
            modes->add(b);
        }
        right->addWidget(modes);
    }

    auto* layouts = new ToolGroup(_right);
    auto setLayout = [set = d.setLayout](WorkspaceLayout l) {
        return [set, l] {
            if (set)
                set(l);
        };
    };
    auto* filesOnly = new ToolButton(QStringLiteral("folder_open"), QStringLiteral("Apenas Arquivos (Ctrl+1)"),
        setLayout(WorkspaceLayout::filesOnly), layouts);
    filesOnly->setSelected(d.layout == WorkspaceLayout::filesOnly);
    // The icon follows the dock: a vertical split when the terminals are on the right, a
    // horizontal one otherwise.
    auto* split = new ToolButton(d.dockPosition == TerminalDockPosition::right ? QStringLiteral("vertical_split")
                                                                               : QStringLiteral("horizontal_split"),
        QStringLiteral("Arquivos e Terminais (Ctrl+`)"), setLayout(WorkspaceLayout::split), layouts);
    split->setSelected(d.layout == WorkspaceLayout::split);
    auto* terminals = new ToolButton(
        QStringLiteral("terminal"), terminalsTooltip(d.terminals), setLayout(WorkspaceLayout::terminalsOnly), layouts);
    terminals->setSelected(d.layout == WorkspaceLayout::terminalsOnly);
    // With 3 terminals of which 1 is running, the files-only layout shows a badge of 3 with the
    // running flag set; the other layouts get no badge.
    if (d.layout == WorkspaceLayout::filesOnly && d.terminals > 0)
        terminals->setBadge(d.terminals, d.runningTerminals > 0);
    layouts->add(filesOnly);
    layouts->add(split);
    layouts->add(terminals);
    right->addWidget(layouts);

    if (d.layout != WorkspaceLayout::terminalsOnly) {
        auto* more = new ToolGroup(_right);
        auto* details = new ToolButton(
            QStringLiteral("info_outline"), QStringLiteral("Painel de detalhes"), d.toggleDetails, more);
        details->setActive(d.detailsShown);
        more->add(details);
        auto* moreButton = new ToolButton(QStringLiteral("more_horiz"), QStringLiteral("Mais"), {}, more);
        // `shown` is the value at the last rebuild, so a change to the hidden-files setting
        // reaches the check mark through the next setData.
        moreButton->setAction([moreButton, reload = d.reload, toggle = d.toggleHidden, shown = d.hiddenShown] {
            QMenu* menu = popupMenu(moreButton);
            QObject::connect(menu->addAction(QStringLiteral("Atualizar\tF5")), &QAction::triggered, menu, [reload] {
                if (reload)
                    reload();
            });
            QAction* hidden = menu->addAction(QStringLiteral("Mostrar arquivos ocultos\tCtrl+H"));
            hidden->setCheckable(true);
            hidden->setChecked(shown);
            // `triggered` reports a choice by the user and, unlike `toggled`, is not emitted by
            // setChecked.
            QObject::connect(hidden, &QAction::triggered, menu, [toggle] {
                if (toggle)
                    toggle();
            });
            menu->popup(moreButton->mapToGlobal(QPoint(0, moreButton->height() + 4)));
        });
        more->add(moreButton);
        right->addWidget(more);
    }
}

void FilesToolbar::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter p(this);
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.outlineVariant);
}

} // namespace pellara

#include "moc_files_toolbar.cpp"
