/*
 * Lays out the explorer's content beside a terminal panel and rebuilds that panel from the
 * manager's state. Changes of tabs, theme, mode or position end in _scheduleRender, which folds
 * them into one later _render; that replaces the header and the body and then calls _place for the
 * geometry. Dragging and resizing call _place alone. Controls hold tab ids, not pointers, and look
 * the tab up when used, as it may be closed between a render and a click. _renderBody opens a
 * rebuild of the terminal boxes with startRebuild, takes those it shows and ends with dropUntaken.
 */
#include "terminal/widgets/terminal_dock.h"

#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_box.h"
#include "terminal/widgets/terminal_controls.h"
#include "terminal/widgets/terminal_dialogs.h"
#include "ui/accessible_control.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int headerHeight = 34;
constexpr int handleWidth = 6;
// Longer titles are elided: a plain tab of this width has 230 - 28 - 28 = 174 left for its text.
constexpr int tabMaxWidth = 230;

// Tells its owner how far the pointer moved while pressed: the dock's drag handles.
class DragArea : public QWidget {
public:
    // `moved` receives the step since the last move event along one axis, not the distance from
    // the press, so the owner has to add the steps up.
    DragArea(Qt::Orientation orientation, std::function<void(int)> moved, QWidget* parent)
        : QWidget(parent)
        , _orientation(orientation)
        , _moved(std::move(moved))
    {
        setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    }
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
        // Global coordinates, because a drag can move this widget itself under the pointer, which
        // would distort positions measured inside it.
        if (e->button() == Qt::LeftButton)
            _last = e->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPoint now = e->globalPosition().toPoint();
        const int delta = _orientation == Qt::Horizontal ? now.x() - _last.x() : now.y() - _last.y();
        _last = now;
        if (delta)
            _moved(delta);
    }

private:
    Qt::Orientation _orientation;
    std::function<void(int)> _moved;
    QPoint _last;
};

struct TabChipData {
    QString title;
    bool selected = false;
    bool paired = false;
    bool follows = false;
    bool running = false;
    std::function<void()> select;
    std::function<void()> rename;
    std::function<void()> close;
};

// Shows a fixed snapshot: the data and the width are set in the constructor, and a change in the
// manager arrives as a new chip.
class TabChip : public QWidget {
public:
    TabChip(TabChipData data, QWidget* parent)
        : QWidget(parent)
        , _data(std::move(data))
    {
        setObjectName(QStringLiteral("terminalTab"));
        const bool selected = _data.selected;
        setAccessibleControl(this, { QAccessible::PageTab, _data.select, [selected] { return selected; }, {} });
        setAccessibleName(_data.title);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(_data.follows ? QStringLiteral("Acompanhando o Explorer · botão direito para renomear")
                                 : QStringLiteral("Botão direito para renomear"));
        setFixedHeight(26);
        _close = new CompactButton(QStringLiteral("close"), QStringLiteral("Fechar o terminal"), _data.close, 18, this);
        QFont f = font();
        f.setWeight(_data.selected ? QFont::DemiBold : QFont::Normal);
        setFont(f);
        const int textWidth = QFontMetrics(f).horizontalAdvance(_data.title);
        // Lead, text, a gap of 6, 18 for the close button and 6 at the end: a plain tab with a
        // text 60 wide gets 28 + 60 + 30 = 118.
        const int width = _lead() + textWidth + 6 + 18 + 6;
        setFixedWidth(std::min(tabMaxWidth, width));
        _close->move(this->width() - 18 - 5, 4);
    }

protected:
    // 8 of padding, a 16 wide icon and a gap of 4, then 16 for the link icon and 10 for the
    // running dot: 28 with neither, 54 with both. paintEvent adds the same steps to x, so the two
    // must change together.
    int _lead() const { return 8 + 16 + 4 + (_data.follows ? 16 : 0) + (_data.running ? 10 : 0); }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = s.primary;
        QColor border = s.primary;
        // Selected wins over paired, so the active tab of a pair stands out from its partner.
        // Other tabs get a clear fill and, below, a neutral border.
        fill.setAlphaF(_data.selected ? 0.18 : _data.paired ? 0.09 : 0.0);
        border.setAlphaF(_data.selected ? 0.7 : _data.paired ? 0.35 : 0.0);
        if (!_data.selected && !_data.paired) {
            border = s.outlineVariant;
        }
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        qreal x = 8;
        paintMaterialIcon(p, QRectF(x, 0, 16, height()), QStringLiteral("terminal"),
            _data.selected ? s.primary : s.onSurfaceVariant, 15);
        x += 20;
        if (_data.follows) {
            paintMaterialIcon(p, QRectF(x, 0, 14, height()), QStringLiteral("link"), s.primary, 13);
            x += 16;
        }
        if (_data.running) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.primary);
            p.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
            x += 10;
        }
        p.setPen(s.onSurface);
        // 18 for the close button and 10 for gaps. A plain tab 118 wide leaves 118 - 28 - 28 = 62,
        // enough for the 60 wide text it was sized for; a capped tab gets an ellipsis.
        const qreal room = width() - x - 18 - 10;
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(_data.title, Qt::ElideRight, int(room)));
        if (hasFocus()) {
            p.setPen(QPen(s.primary, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton && _data.rename)
            _data.rename();
        else if (e->button() == Qt::LeftButton && _data.select)
            _data.select();
    }
    void enterEvent(QEnterEvent* e) override
    {
        _hovered.start();
        QWidget::enterEvent(e);
    }
    bool event(QEvent* e) override
    {
        // The tab's hint shows after a full second over it.
        if (e->type() == QEvent::ToolTip && _hovered.isValid() && _hovered.elapsed() < 1000) {
            const QPoint at = static_cast<QHelpEvent*>(e)->globalPos();
            QPointer<TabChip> self(this);
            // If the hint is asked for after 700 ms, it shows 300 ms later, provided the pointer
            // is still here. Returning true below keeps QWidget from showing it at once.
            QTimer::singleShot(1000 - int(_hovered.elapsed()), this, [self, at] {
                if (self && self->underMouse())
                    QToolTip::showText(at, self->toolTip(), self);
            });
            return true;
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key whose callback is empty falls through to QWidget, as unknown keys do, so it can
        // travel on to the parent.
        if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && _data.select)
            _data.select();
        else if (e->key() == Qt::Key_F2 && _data.rename)
            _data.rename();
        else if (e->key() == Qt::Key_Delete && _data.close)
            _data.close();
        else
            QWidget::keyPressEvent(e);
    }

private:
    TabChipData _data;
    CompactButton* _close;
    QElapsedTimer _hovered;
};

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
    return label;
}

} // namespace

// Content, handle and panel sit in no layout of the dock, since _place sets their geometry by
// hand; only the panel has a layout inside. The panel and the handle start hidden and wait for a
// setInputs call with `visible` true.
TerminalDock::TerminalDock(TerminalManager& manager, QWidget* content, TerminalDockActions actions, QWidget* parent)
    : QWidget(parent)
    , _manager(manager)
    , _content(content)
    , _actions(std::move(actions))
{
    _content->setParent(this);
    auto* handle = new DragArea(
        Qt::Horizontal, [this](int dx) { dragBy(dx); }, this);
    handle->rule = true;
    _handle = handle;
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("terminalPanel"));
    _panel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new DragArea(
        Qt::Vertical,
        [this](int dy) {
            // On the right the header lies along the top of the panel, where a vertical drag has
            // nothing to resize.
            if (_position == TerminalDockPosition::bottom)
                dragBy(dy);
        },
        _panel);
    header->setFixedHeight(headerHeight);
    _header = header;
    column->addWidget(_header);
    _body = new QWidget(_panel);
    column->addWidget(_body, 1);
    _panel->hide();
    _handle->hide();
    connect(&_manager, &TerminalManager::changed, this, &TerminalDock::_scheduleRender);
    connect(&Theme::instance(), &Theme::changed, this, &TerminalDock::_scheduleRender);
}

// _mode keeps what was chosen, while the mode in use also depends on how many terminals there are.
// Drawing code reads this one.
TerminalDockViewMode TerminalDock::effectiveMode() const
{
    return effectiveDockMode(_manager.count(), _mode);
}

// Clamps on reading and leaves the stored size alone, so a dock made small and then large again
// gets its earlier size back.
int TerminalDock::panelExtent() const
{
    if (_position == TerminalDockPosition::right)
        return rightPanelWidths(width()).clamp(_width);
    return bottomPanelHeights(height()).clamp(_height);
}

// The differences are taken before the fields are overwritten. The first call counts as no folder
// change, since _hasFolder is still false. When the same call also shows the dock, the folder is
// stored without a follow().
void TerminalDock::setInputs(bool visible, TerminalDockPosition position, const QString& folder)
{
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
    if (shown)
        _ensureOne();
}

// These figures match the member initialisers in the class, so the two must be changed together.
// Visibility, position and folder stay as they are.
void TerminalDock::resetState()
{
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

// `delta` grows to the right or downwards, away from the content, so it is subtracted: a panel 480
// wide dragged by 20 becomes 460, if the limits allow it. The clamped result is stored, and only
// the geometry is redone.
void TerminalDock::dragBy(int delta)
{
    if (_position == TerminalDockPosition::right)
        _width = rightPanelWidths(width()).clamp(_width - delta);
    else
        _height = bottomPanelHeights(height()).clamp(_height - delta);
    _place();
}

void TerminalDock::_ensureOne()
{
    // After the current frame, so showing the dock never waits on a shell.
    QPointer<TerminalDock> self(this);
    QTimer::singleShot(0, this, [self] {
        // Checked when the timer fires: by then the dock may be hidden again or a terminal added.
        // _folder is also read at that moment, so the latest one counts.
        if (self && self->_visible && self->_manager.count() == 0)
            self->_manager.add(self->_folder, std::nullopt);
    });
}

void TerminalDock::_addTerminal()
{
    _manager.add(_folder, std::nullopt);
    // Explorer mode shows the follower, not the active tab, so the new terminal could stay out of
    // sight.
    if (_mode == TerminalDockViewMode::explorer)
        _mode = TerminalDockViewMode::single;
    _scheduleRender();
}

// Tries to have a follower to show before the mode changes: an existing one is selected, otherwise
// the active tab is toggled with the current folder. With no tab at all only the mode changes.
void TerminalDock::_openExplorerView()
{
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

// `pair` counts from 0 and stands for the tabs 2 * pair and 2 * pair + 1, of which the first is
// selected. With 3 tabs, pair 1 gives index 2, and pair 4 is clamped from 8 to 2. An empty list
// returns early because the upper bound would be -1.
void TerminalDock::_selectPair(int pair)
{
    const QList<TerminalTab*> tabs = _manager.tabs();
    if (tabs.isEmpty())
        return;
    _manager.select(tabs.at(std::clamp(2 * pair, 0, int(tabs.size()) - 1)));
}

void TerminalDock::_scheduleRender()
{
    // Deferred: a click on a control of the panel may be what changed the manager.
    if (_renderScheduled)
        return;
    _renderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so a change made during _render schedules another pass instead
        // of being lost.
        _renderScheduled = false;
        _render();
    });
}

void TerminalDock::_render()
{
    const ColorScheme& s = Theme::instance().scheme();
    QPalette pal = _panel->palette();
    pal.setColor(QPalette::Window, s.surfaceContainerLow);
    _panel->setPalette(pal);
    // A hidden panel keeps its old widgets; setInputs schedules a render when it is shown again.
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
        // With a width of 1000 and an extent of 480, the content gets 514, the handle starts at
        // 514 and the panel at 520. In a very narrow dock the content stops at 0 instead of going
        // negative.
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
    // A widget accepts a new layout only once the old one is gone. Deleting it frees the layout's
    // items but not the widgets, which the loop removes.
    delete _header->layout();
    for (QWidget* w : _header->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden at once, because deleteLater leaves them in place until control is back in the
        // event loop, and they would overlap the new row.
        w->hide();
        w->deleteLater();
    }

    const QList<TerminalTab*> tabs = _manager.tabs();
    const int count = int(tabs.size());
    const TerminalDockViewMode mode = effectiveMode();
    TerminalTab* active = _manager.active();
    TerminalTab* follower = _manager.follower();
    const IndexRange pair = terminalPairFor(count, _manager.activeIndex());
    const int pairNumber = _manager.activeIndex() / 2;
    // Rounds up, so 5 tabs make 3 pairs, the last with one tab. With active index 3, pairNumber is
    // 1 and the label reads 3–4; with index 4 it is 2 and the label reads 5.
    const int pairCount = (count + 1) / 2;

    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(6, 3, 6, 4);
    row->setSpacing(2);

    auto* strip = new QScrollArea(_header);
    strip->setObjectName(QStringLiteral("terminalTabs"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(false);
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    strip->setAccessibleName(QStringLiteral("Terminais"));
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(4);
    QWidget* selectedChip = nullptr;
    for (int i = 0; i < count; ++i) {
        TerminalTab* tab = tabs.at(i);
        const int id = tab->id;
        TabChipData d;
        d.title = tab->title();
        // In explorer mode the marked tab is the follower, the one on show, even if another tab is
        // active.
        d.selected = mode == TerminalDockViewMode::explorer ? tab == follower : tab == active;
        d.paired = mode == TerminalDockViewMode::pairs && i >= pair.first && i < pair.end;
        d.follows = tab->followFolder;
        d.running = tab->program.has_value();
        d.select = [this, id] {
            TerminalTab* t = _manager.tab(id);
            if (!t)
                return;
            _manager.select(t);
            // Explorer mode would go on showing the follower, so picking another tab switches to
            // single mode to bring it into view.
            if (effectiveMode() == TerminalDockViewMode::explorer && !t->followFolder) {
                _mode = TerminalDockViewMode::single;
                _scheduleRender();
            }
        };
        d.rename = [this, id] { renameTerminal(this, _manager, _manager.tab(id)); };
        d.close = [this, id] { closeTerminal(this, _manager, _manager.tab(id)); };
        auto* chip = new TabChip(std::move(d), chips);
        if (tab == (mode == TerminalDockViewMode::explorer ? follower : active))
            selectedChip = chip;
        chipRow->addWidget(chip);
    }
    // The scroll area is set not to resize its widget, so the row of chips takes its own size
    // here.
    chips->adjustSize();
    strip->setWidget(chips);
    strip->setFixedHeight(27);
    row->addWidget(strip, 1);
    if (selectedChip)
        strip->ensureWidgetVisible(selectedChip, 8, 0);

    auto button = [this](const QString& icon, const QString& tip, std::function<void()> action) {
        auto* b = new CompactButton(icon, tip, std::move(action), 26, _header);
        return b;
    };
    row->addWidget(
        button(QStringLiteral("add"), QStringLiteral("Novo terminal nesta pasta"), [this] { _addTerminal(); }));
    if (active && mode != TerminalDockViewMode::pairs) {
        const int id = active->id;
        row->addWidget(followButton(
            active->followFolder, [this, id] { _manager.toggleFollow(_manager.tab(id), _folder); }, _header, 26));
    }
    if (count == 2) {
        const bool pairs = mode == TerminalDockViewMode::pairs;
        // The icon matches the layout in _renderBody: on the right a pair is stacked, below it
        // stands side by side.
        auto* split = button(pairs                         ? QStringLiteral("tab")
                : _position == TerminalDockPosition::right ? QStringLiteral("horizontal_split")
                                                           : QStringLiteral("vertical_split"),
            pairs ? QStringLiteral("Ver 1 terminal por vez (abas)") : QStringLiteral("Dividir 2 terminais no painel"),
            [this, pairs] { setMode(pairs ? TerminalDockViewMode::single : TerminalDockViewMode::pairs); });
        split->setHighlighted(pairs);
        row->addWidget(split);
    }
    if (count >= 3) {
        row->addSpacing(4);
        struct Item {
            TerminalDockViewMode mode;
            const char* icon;
            const char* tip;
        };
        const char* pairsIcon = _position == TerminalDockPosition::right ? "horizontal_split" : "vertical_split";
        const Item items[] = {
            { TerminalDockViewMode::single, "tab", "Ver 1 terminal (aba ativa)" },
            { TerminalDockViewMode::explorer, "link", "Ver terminal que acompanha o Explorer" },
            { TerminalDockViewMode::pairs, pairsIcon, "Ver por pares de terminais" },
        };
        for (const Item& item : items) {
            // `m` is copied because `items` is gone by the time of a click. Explorer mode goes
            // through _openExplorerView, which also looks for a follower.
            auto* b = button(QString::fromLatin1(item.icon), QString::fromUtf8(item.tip), [this, m = item.mode] {
                if (m == TerminalDockViewMode::explorer)
                    _openExplorerView();
                else
                    setMode(m);
            });
            b->setHighlighted(mode == item.mode);
            row->addWidget(b);
        }
        if (mode == TerminalDockViewMode::pairs && pairCount >= 2) {
            row->addSpacing(4);
            // At the first pair, as at the last one for the next button, the action is empty
            // instead of leading outside the list.
            auto* previous = button(QStringLiteral("chevron_left"), QStringLiteral("Par anterior"),
                pairNumber >= 1 ? std::function<void()>([this, pairNumber] { _selectPair(pairNumber - 1); })
                                : std::function<void()>());
            row->addWidget(previous);
            const bool single = pair.size() == 1;
            auto* label = new QLabel(single ? QString::number(2 * pairNumber + 1)
                                            : QStringLiteral("%1–%2").arg(2 * pairNumber + 1).arg(2 * pairNumber + 2),
                _header);
            label->setObjectName(QStringLiteral("pairLabel"));
            label->setToolTip(QStringLiteral("Par %1 de %2").arg(pairNumber + 1).arg(pairCount));
            label->setAccessibleName(label->toolTip());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
            row->addWidget(label);
            auto* next = button(QStringLiteral("chevron_right"), QStringLiteral("Próximo par"),
                pairNumber < pairCount - 1 ? std::function<void()>([this, pairNumber] { _selectPair(pairNumber + 1); })
                                           : std::function<void()>());
            row->addWidget(next);
        }
    }
    row->addSpacing(4);
    const bool right = _position == TerminalDockPosition::right;
    row->addWidget(button(right ? QStringLiteral("call_to_action") : QStringLiteral("view_sidebar"),
        right ? QStringLiteral("Colocar terminais embaixo") : QStringLiteral("Colocar terminais ao lado"),
        _actions.flip));
    row->addWidget(button(
        QStringLiteral("open_in_full"), QStringLiteral("Apenas Terminais (Ctrl+Shift+`)"), _actions.terminalsOnly));
    row->addWidget(button(QStringLiteral("close"), QStringLiteral("Esconder terminais (Ctrl+`)"), _actions.hide));
}

// Takes the tab's box from _boxes by id, so it has to run between startRebuild and dropUntaken in
// _renderBody.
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

// Puts a header above the terminal's box, for each half of a pair and for the follower. `selected`
// marks the header and also gives the box its autofocus and highlight, so in a pair only the
// active tab's cell gets it.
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
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout's margins are zeroed and the box gets a margin of 8 instead. With one
        // terminal in view there is nothing to tell apart, so no highlight.
        layout->addWidget(_box(active, true, false, 8, body), 1);
    } else if (mode == TerminalDockViewMode::explorer) {
        // The mode can be chosen or kept while no tab follows. The body then offers a button that
        // links the active tab.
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
        const IndexRange pair = terminalPairFor(int(tabs.size()), _manager.activeIndex());
        // The cast gives both branches of the conditional the common type QBoxLayout*, which they
        // would not find by themselves.
        QBoxLayout* cells
            = _position == TerminalDockPosition::right ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
        cells->setSpacing(8);
        // `end` is exclusive, so an odd last tab fills the area alone. Two cells share it equally,
        // each having stretch 1.
        for (int i = pair.first; i < pair.end; ++i)
            cells->addWidget(_paneCell(tabs.at(i), tabs.at(i) == active, QString(), body), 1);
        layout->addLayout(cells, 1);
    }
    // Boxes move to the new body before the old one goes; unused ones end with it.
    _boxes.dropUntaken();
    auto* column = static_cast<QVBoxLayout*>(_panel->layout());
    column->replaceWidget(_body, body);
    // Deleted at once, which relies on _render running only from its timer, when the handler of
    // the click that caused it has returned.
    delete _body;
    _body = body;
    column->setStretchFactor(_body, 1);
}

} // namespace pellara

#include "moc_terminal_dock.cpp"
