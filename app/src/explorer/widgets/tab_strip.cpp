/*
 * Shows the tabs as custom-painted widgets in a strip that scrolls sideways, with arrow buttons
 * that appear on overflow. A click or key on a tab calls an action with the tab's index; the
 * display itself changes when setTabs is called with other titles or another current index.
 * setTabs then discards the tab widgets and builds new ones, so a TabItem's title and current flag
 * stay fixed for its life. Signals of the hidden scroll bar keep the arrows up to date.
 */
#include "explorer/widgets/tab_strip.h"

#include "explorer/widgets/search_box.h"
#include "ui/accessible_control.h"
#include "ui/keyboard_focus.h"
#include "ui/material_icon.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace pellara {

namespace {

constexpr int titleWidth = 180;

class TabItem : public QWidget {
public:
    // The close callback is copied into _close because the parameter itself is moved into the
    // button below; the Delete key and the button thus do the same thing.
    TabItem(const QString& title, bool current, bool closable, std::function<void()> select,
        std::function<void()> close, QWidget* parent)
        : QWidget(parent)
        , _title(title)
        , _current(current)
        , _select(std::move(select))
        , _close(close)
    {
        setAccessibleControl(this, { QAccessible::PageTab, _select, [this] { return _current; }, {} });
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setToolTip(title);
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(current ? QFont::DemiBold : QFont::Normal);
        setFont(f);
        const int text = std::min(QFontMetrics(f).horizontalAdvance(title), titleWidth);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10 + 18 + 6 + text + 6, 0, 4, 0);
        if (closable) {
            auto* button
                = new ToolButton(QStringLiteral("close"), QStringLiteral("Fechar aba"), std::move(close), this);
            button->setFixedSize(20, 20);
            button->setObjectName(QStringLiteral("closeTab"));
            button->setFocusPolicy(Qt::NoFocus); // Delete closes the focused tab
            row->addWidget(button);
            _closeButton = button;
        }
        // Adds up the painted parts: 10 + 18 + 6 + text + 6, then 24 for the close button and the
        // right margin, or 6 without a button. A title 100 pixels wide gives 164 or 146; a longer
        // one counts for at most 180 and is elided when painted.
        setFixedSize(10 + 18 + 6 + text + 6 + (closable ? 24 : 6), 32);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && _select)
            _select();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && _select)
            _select();
        else if (key == Qt::Key_Delete && _close && _closeButton)
            _close();
        else
            QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& c = Theme::instance().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_current) {
            QColor tint = c.primary;
            tint.setAlphaF(0.10);
            p.fillRect(rect(), tint);
            p.fillRect(QRect(0, height() - 2, width(), 2), c.primary);
        } else if (underMouse()) {
            QColor hover = c.onSurface;
            hover.setAlphaF(0.05);
            p.fillRect(rect(), hover);
        }
        paintMaterialIcon(
            p, QRectF(10, 7, 18, 18), QStringLiteral("folder"), _current ? c.primary : c.onSurfaceVariant, 18);
        p.setFont(font());
        p.setPen(_current ? c.onSurface : c.onSurfaceVariant);
        // The title starts where the icon and its gap end, 10 + 18 + 6 = 34, matching the width
        // reckoned in the constructor.
        p.drawText(QRect(34, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(_title, Qt::ElideRight, titleWidth));
        if (hasFocus()) {
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    QString _title;
    bool _current;
    std::function<void()> _select;
    std::function<void()> _close;
    QWidget* _closeButton = nullptr;
};

} // namespace

TabStrip::TabStrip(Actions actions, SearchBox* search, QWidget* parent)
    : QWidget(parent)
    , _actions(std::move(actions))
    , _scroll(new QScrollArea(this))
    , _strip(new QWidget)
    , _row(new QHBoxLayout(_strip))
    , _arrows(new ArrowGroup(this))
{
    setFixedHeight(32);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(4);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false); // the strip is exactly as wide as its tabs
    _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    _scroll->setWidget(_strip);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    // Arrows at either end show that tabs go on past the strip, and scroll it.
    _scrollLeft = new ToolButton(
        QStringLiteral("chevron_left"), QStringLiteral("Abas anteriores"), [this] { _scrollBy(-160); }, this);
    _scrollRight = new ToolButton(
        QStringLiteral("chevron_right"), QStringLiteral("Mais abas"), [this] { _scrollBy(160); }, this);
    for (ToolButton* arrow : { _scrollLeft, _scrollRight }) {
        arrow->setFixedSize(24, 28);
        arrow->setFocusPolicy(Qt::NoFocus); // the arrow keys move between the tabs
        arrow->hide();
    }
    layout->addWidget(_scrollLeft);
    layout->addWidget(_scroll, 1);
    layout->addWidget(_scrollRight);
    QScrollBar* bar = _scroll->horizontalScrollBar();
    // The range changes when the tabs or the viewport change width, so the current tab is brought
    // back into view after a resize too.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        _showCurrent();
        _updateArrows();
    });
    connect(bar, &QScrollBar::valueChanged, this, [this] { _updateArrows(); });
    _scroll->viewport()->installEventFilter(this);
    auto* plus = new ToolButton(QStringLiteral("add"), QStringLiteral("Nova aba (Ctrl+T)"), _actions.newTab, this);
    plus->setFixedSize(28, 28);
    plus->setObjectName(QStringLiteral("newTab"));
    layout->addWidget(plus);
    layout->addStretch(0);
    if (search)
        layout->addWidget(search);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TabStrip::setTabs(const QStringList& titles, int current)
{
    // Identical titles and index keep the widgets, and with them the focus and the scroll
    // position.
    if (titles == _titles && current == _current)
        return;
    _titles = titles;
    _current = current;
    // Determined before the old tabs are hidden, since hiding a focused widget takes the focus
    // from it. The walk up the parents finds _strip from a tab or from anything inside one.
    bool tabHadFocus = false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        tabHadFocus = tabHadFocus || w == _strip;
    // takeAt hands over the layout item but does not delete its widget, so the two are disposed of
    // separately. A tab's own handler may have led here, so the widget has to live until control
    // is back in the event loop.
    while (QLayoutItem* item = _row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide(); // gone for the eye and for assistive technology now, deleted later
            w->deleteLater();
        }
        delete item;
    }
    _tabs.clear();
    const bool closable = titles.size() > 1;
    for (int i = 0; i < titles.size(); ++i) {
        // The callbacks capture the position at build time, which stays right because a change of
        // titles rebuilds the whole row.
        auto* tab = new TabItem(
            titles.at(i), i == current, closable,
            [this, i] {
                if (_actions.select)
                    _actions.select(i);
            },
            [this, i] {
                if (_actions.close)
                    _actions.close(i);
            },
            _strip);
        _row->addWidget(tab);
        tab->show(); // now, not on the layout's queued show, so the strip can be measured
        _tabs.append(tab);
    }
    _row->activate();
    // The scroll area does not resize the strip, so its width is set by hand once the layout has
    // taken in the new tabs.
    _strip->setFixedSize(_row->sizeHint().width(), 32);
    _arrows->setMembers(_tabs, _tabs.value(current));
    if (tabHadFocus && _arrows->stop())
        _arrows->stop()->setFocus(Qt::TabFocusReason);
    // The scroll bar's range need not change when tabs are replaced, for instance when only the
    // current index moves, so its signal alone would not bring the tab into view.
    _showCurrent();
}

void TabStrip::_showCurrent()
{
    if (_current < 0 || _current >= _tabs.size())
        return;
    _scroll->ensureWidgetVisible(_tabs.at(_current), 0, 0);
}

void TabStrip::_scrollBy(int dx)
{
    QScrollBar* bar = _scroll->horizontalScrollBar();
    // setValue clamps to the bar's range, so a step past either end stops there.
    bar->setValue(bar->value() + dx);
}

void TabStrip::_updateArrows()
{
    const QScrollBar* bar = _scroll->horizontalScrollBar();
    // A maximum of 0 means that all tabs fit, and hides both arrows. On overflow both stay visible
    // and the one at its end gets a null action, so the viewport keeps its width while scrolling.
    _scrollLeft->setVisible(bar->maximum() > 0);
    _scrollRight->setVisible(bar->maximum() > 0);
    _scrollLeft->setAction(
        bar->value() > bar->minimum() ? std::function<void()>([this] { _scrollBy(-160); }) : nullptr);
    _scrollRight->setAction(
        bar->value() < bar->maximum() ? std::function<void()>([this] { _scrollBy(160); }) : nullptr);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel, vertical or horizontal, moves the strip sideways.
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // The larger axis counts, halved and negated: one wheel notch down, a delta of -120, adds
        // 60 to the bar's value and reveals tabs further right. The event is then consumed, so the
        // scroll area does not act on it as well.
        _scrollBy(-(std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::instance().scheme().surfaceContainerLow);
}

} // namespace pellara

#include "moc_tab_strip.cpp"
