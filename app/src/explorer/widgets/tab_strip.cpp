#include "explorer/widgets/tab_strip.h"

#include "explorer/widgets/search_box.h"
#include "ui/material_icon.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace pellara {

namespace {

constexpr int titleWidth = 180;

class TabItem : public QWidget {
public:
    TabItem(const QString& title, bool current, bool closable, std::function<void()> select,
        std::function<void()> close, QWidget* parent)
        : QWidget(parent)
        , _title(title)
        , _current(current)
        , _select(std::move(select))
    {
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
            row->addWidget(button);
            _closeButton = button;
        }
        setFixedSize(10 + 18 + 6 + text + 6 + (closable ? 24 : 6), 32);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && _select)
            _select();
    }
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
        p.drawText(QRect(34, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(_title, Qt::ElideRight, titleWidth));
    }

private:
    QString _title;
    bool _current;
    std::function<void()> _select;
    QWidget* _closeButton = nullptr;
};

} // namespace

TabStrip::TabStrip(Actions actions, SearchBox* search, QWidget* parent)
    : QWidget(parent)
    , _actions(std::move(actions))
    , _scroll(new QScrollArea(this))
    , _strip(new QWidget)
    , _row(new QHBoxLayout(_strip))
{
    setFixedHeight(32);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(4);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    _scroll->setWidget(_strip);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    layout->addWidget(_scroll, 1);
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
    if (titles == _titles && current == _current)
        return;
    _titles = titles;
    _current = current;
    while (QLayoutItem* item = _row->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    _tabs.clear();
    const bool closable = titles.size() > 1;
    for (int i = 0; i < titles.size(); ++i) {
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
        _tabs.append(tab);
    }
    _row->addStretch(1);
    _strip->setMinimumWidth(_row->sizeHint().width());
}

void TabStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::instance().scheme().surfaceContainerLow);
}

} // namespace pellara
