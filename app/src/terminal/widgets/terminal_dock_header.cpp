/*
 * Rebuilds the dock's header from a snapshot of the terminals at each render and reports clicks
 * through callbacks. Only the callbacks last between renders: the old widgets are cleared, then
 * come a scrolling strip of tabs and the buttons that suit the mode and the number of terminals. A
 * click on a tab gives its id, so the receiver looks the tab up itself. A new selection shows once
 * the owner renders again.
 */
#include "terminal/widgets/terminal_dock_header.h"

#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_controls.h"
#include "terminal/widgets/terminal_tab_chip.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>

namespace pellara {

namespace {

// The row of tabs: scrolls sideways with either wheel and keeps the selected tab in view
// whatever its width becomes.
class TabStrip : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Weak, since the chip may be destroyed before the strip. It is also null when no tab is
    // selected, as in explorer mode without a follower.
    QPointer<QWidget> selected;

    void showSelected()
    {
        if (selected)
            ensureWidgetVisible(selected, 8, 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class comes first, so that the scroll range already fits the new width when the
        // tab is brought into view.
        QScrollArea::resizeEvent(event);
        showSelected();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        // The axis that moved more wins, which lets a vertical wheel scroll sideways.
        const int steps = std::abs(delta.x()) >= std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        // With nothing to scroll, the event is left for the parent.
        if (steps == 0 || bar->maximum() == 0) {
            event->ignore();
            return;
        }
        // A usual wheel notch is 120, so with the step of 24 set in render it scrolls 120 * 24 * 3
        // / 120 = 72 pixels. Multiplying first keeps small touchpad steps: 10 gives 6, not 0. A
        // positive delta scrolls left.
        bar->setValue(bar->value() - steps * bar->singleStep() * 3 / 120);
        event->accept();
    }
};

} // namespace

TerminalDockHeader::TerminalDockHeader(TerminalDockHeaderActions actions, QWidget* parent)
    : QWidget(parent)
    , _actions(std::move(actions))
{
}

void TerminalDockHeader::render(const TerminalDockHeaderInputs& in)
{
    // A widget holds one layout at a time, so the old one must go before the new row is made.
    // Deleting a layout leaves its widgets, hence the loop.
    delete layout();
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden at once so that the old row does not show beside the new one; deleted later
        // because one of them may still be handling an event.
        w->hide();
        w->deleteLater();
    }

    const QList<TerminalTab*>& tabs = in.tabs;
    const int count = int(tabs.size());
    const TerminalDockViewMode mode = in.mode;
    TerminalTab* active = in.active;
    TerminalTab* follower = in.follower;
    const IndexRange pair = terminalPairFor(count, in.activeIndex);
    // Pairs count from 0 by whole division: with 5 tabs and index 3 active, pairNumber is 1 and
    // pairCount is 3.
    const int pairNumber = in.activeIndex / 2;
    const int pairCount = (count + 1) / 2;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 4);
    row->setSpacing(2);

    auto* strip = new TabStrip(this);
    strip->setObjectName(QStringLiteral("terminalTabs"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chips keep their natural width, set by adjustSize below, and what does not fit is
    // scrolled.
    strip->setWidgetResizable(false);
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    strip->setFocusPolicy(Qt::NoFocus);
    strip->horizontalScrollBar()->setSingleStep(24);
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
        // Explorer mode marks the terminal on show, which is the follower, not the active one.
        d.selected = mode == TerminalDockViewMode::explorer ? tab == follower : tab == active;
        d.paired = mode == TerminalDockViewMode::pairs && i >= pair.first && i < pair.end;
        d.follows = tab->followFolder;
        d.running = tab->program.has_value();
        d.select = [this, id] { _actions.select(id); };
        d.rename = [this, id] { _actions.rename(id); };
        d.close = [this, id] { _actions.close(id); };
        auto* chip = new TabChip(std::move(d), chips);
        if (tab == (mode == TerminalDockViewMode::explorer ? follower : active))
            selectedChip = chip;
        chipRow->addWidget(chip);
    }
    chips->adjustSize();
    strip->setWidget(chips);
    // The dock's header height of 34 less the margins of 3 and 4 leaves 27.
    strip->setFixedHeight(27);
    row->addWidget(strip, 1);
    strip->selected = selectedChip;
    // Works only once the chips are the strip's widget. If the strip gets its final width later,
    // resizeEvent repeats the call.
    strip->showSelected();

    auto button = [this](const QString& icon, const QString& tip, std::function<void()> action) {
        auto* b = new CompactButton(icon, tip, std::move(action), 26, this);
        return b;
    };
    row->addWidget(
        button(QStringLiteral("add"), QStringLiteral("Novo terminal nesta pasta"), [this] { _actions.add(); }));
    // In pairs mode each cell has its own follow button, so the shared one is left out.
    if (active && mode != TerminalDockViewMode::pairs) {
        const int id = active->id;
        row->addWidget(followButton(
            active->followFolder, [this, id] { _actions.toggleFollow(id); }, this, 26));
    }
    // Two terminals form just one pair, so a single button switches views; its icon and tip show
    // the view a click leads to.
    if (count == 2) {
        const bool pairs = mode == TerminalDockViewMode::pairs;
        auto* split = button(pairs ? QStringLiteral("tab")
                : in.onRight       ? QStringLiteral("horizontal_split")
                                   : QStringLiteral("vertical_split"),
            pairs ? QStringLiteral("Ver 1 terminal por vez (abas)") : QStringLiteral("Dividir 2 terminais no painel"),
            [this, pairs] { _actions.chooseMode(pairs ? TerminalDockViewMode::single : TerminalDockViewMode::pairs); });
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
        // The icon matches how the dock lays out a pair: stacked on the right, side by side below.
        const char* pairsIcon = in.onRight ? "horizontal_split" : "vertical_split";
        const Item items[] = {
            { TerminalDockViewMode::single, "tab", "Ver 1 terminal (aba ativa)" },
            { TerminalDockViewMode::explorer, "link", "Ver terminal que acompanha o Explorer" },
            { TerminalDockViewMode::pairs, pairsIcon, "Ver por pares de terminais" },
        };
        for (const Item& item : items) {
            auto* b = button(QString::fromLatin1(item.icon), QString::fromUtf8(item.tip),
                [this, m = item.mode] { _actions.chooseMode(m); });
            b->setHighlighted(mode == item.mode);
            row->addWidget(b);
        }
        if (mode == TerminalDockViewMode::pairs && pairCount >= 2) {
            row->addSpacing(4);
            // At the first pair the action is empty, so pair -1 is never asked for; the next
            // button does the same at the last pair.
            auto* previous = button(QStringLiteral("chevron_left"), QStringLiteral("Par anterior"),
                pairNumber >= 1 ? std::function<void()>([this, pairNumber] { _actions.showPair(pairNumber - 1); })
                                : std::function<void()>());
            row->addWidget(previous);
            const bool single = pair.size() == 1;
            // Tabs are numbered from 1 here: pairNumber 1 with two tabs gives 3–4, and the last
            // pair of 5 tabs gives just 5.
            auto* label = new QLabel(single ? QString::number(2 * pairNumber + 1)
                                            : QStringLiteral("%1–%2").arg(2 * pairNumber + 1).arg(2 * pairNumber + 2),
                this);
            label->setObjectName(QStringLiteral("pairLabel"));
            label->setToolTip(QStringLiteral("Par %1 de %2").arg(pairNumber + 1).arg(pairCount));
            label->setAccessibleName(label->toolTip());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().onSurfaceVariant.name()));
            row->addWidget(label);
            auto* next = button(QStringLiteral("chevron_right"), QStringLiteral("Próximo par"),
                pairNumber < pairCount - 1
                    ? std::function<void()>([this, pairNumber] { _actions.showPair(pairNumber + 1); })
                    : std::function<void()>());
            row->addWidget(next);
        }
    }
    row->addSpacing(4);
    const bool right = in.onRight;
    // Icon and tip name the place the panel would move to, not where it is now.
    row->addWidget(button(right ? QStringLiteral("call_to_action") : QStringLiteral("view_sidebar"),
        right ? QStringLiteral("Colocar terminais embaixo") : QStringLiteral("Colocar terminais ao lado"),
        _actions.flip));
    row->addWidget(button(
        QStringLiteral("open_in_full"), QStringLiteral("Apenas Terminais (Ctrl+Shift+`)"), _actions.terminalsOnly));
    row->addWidget(button(QStringLiteral("close"), QStringLiteral("Esconder terminais (Ctrl+`)"), _actions.hide));
}

} // namespace pellara

#include "moc_terminal_dock_header.cpp"
