/*
 * Paints a compact button and a terminal cell's header by hand in the theme's colours. Behaviour
 * comes in as callbacks: the button runs its action when clicked, the header runs select or rename
 * on a mouse press. In the header only the buttons are child widgets; icon, dot, title and badge
 * are painted, so its paintEvent() has to work out what width the buttons leave.
 */
#include "terminal/widgets/terminal_controls.h"

#include "ui/accessible_control.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellara {

CompactButton::CompactButton(
    QString icon, const QString& tooltip, std::function<void()> action, int size, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(std::move(icon))
    , _action(std::move(action))
    , _size(size)
{
    setTooltipText(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // No action means a disabled button, which paintEvent() draws faded and without hover.
    setEnabled(bool(_action));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action)
            _action();
    });
}

void CompactButton::setTooltipText(const QString& text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void CompactButton::setLabel(const QString& text, bool tonal)
{
    _label = text;
    _tonal = tonal;
    // Replaces the tooltip as the accessible name; whichever of the two setters ran last counts.
    setAccessibleName(text);
    updateGeometry();
}

QSize CompactButton::sizeHint() const
{
    if (_label.isEmpty())
        return { _size, _size };
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    // With size 26 and 60 px of text this gives 108 by 32. paintEvent() then puts a 17 px icon at
    // 10 and the text at 33 in an area 71 px wide, so the two must change together.
    return { int(QFontMetrics(f).horizontalAdvance(_label)) + _size + 22, std::max(_size, 32) };
}

void CompactButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor bg = Qt::transparent;
    if (_tonal)
        bg = s.secondaryContainer;
    // The comma keeps both steps under the if. lighter(100) leaves the colour unchanged; the alpha
    // makes the tint.
    if (_highlighted && !_tonal)
        bg = s.primary.lighter(100), bg.setAlphaF(0.16);
    // Hover replaces the highlight tint instead of adding to it, while a tonal button darkens its
    // own fill.
    if (_hover && isEnabled()) {
        QColor h = s.onSurface;
        h.setAlphaF(0.08);
        bg = _tonal ? s.secondaryContainer.darker(105) : h;
    }
    if (hasFocus()) {
        p.setPen(QPen(s.primary, 1.5));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(bg);
    p.drawRoundedRect(r, _label.isEmpty() ? 6 : r.height() / 2, _label.isEmpty() ? 6 : r.height() / 2);
    QColor fg = _highlighted ? s.primary : s.onSurfaceVariant;
    if (_tonal)
        fg = s.onSecondaryContainer;
    if (!isEnabled())
        fg.setAlphaF(0.35);
    const int iconSize = std::max(12, int(_size * 0.68));
    if (_label.isEmpty()) {
        paintMaterialIcon(p, rect(), _icon, fg, iconSize);
        return;
    }
    paintMaterialIcon(p, QRectF(10, 0, iconSize, height()), _icon, fg, iconSize);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRectF(16 + iconSize, 0, width() - iconSize - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// The look is fixed from `follows` at creation. A click only runs `toggle`, so the caller must
// rebuild or update the button when the state changes.
CompactButton* followButton(bool follows, std::function<void()> toggle, QWidget* parent, int size)
{
    auto* b = new CompactButton(follows ? QStringLiteral("link") : QStringLiteral("link_off"),
        follows ? followingTip : lockedTip, std::move(toggle), size, parent);
    b->setHighlighted(follows);
    return b;
}

CellHeader::CellHeader(CellHeaderData data, int height, QWidget* parent)
    : QWidget(parent)
    , _data(std::move(data))
{
    setFixedHeight(height);
    const bool selected = _data.selected;
    // The state is copied, so assistive tools read the value the header was built with; a new
    // selection needs a new header.
    setAccessibleControl(this, { QAccessible::PageTab, _data.select, [selected] { return selected; }, {} });
    setAccessibleName(_data.title);
    setToolTip(QStringLiteral("Botão direito para renomear"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(2);
    // The stretch pushes the buttons to the right and leaves the left part to paintEvent().
    row->addStretch(1);
    _buttons = new QHBoxLayout;
    _buttons->setSpacing(2);
    row->addLayout(_buttons);
}

void CellHeader::addButton(QWidget* button)
{
    _buttons->addWidget(button);
}

void CellHeader::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int iconSize = std::min(16, height() - 6);
    qreal x = 8;
    paintMaterialIcon(p, QRectF(x, 0, iconSize, height()), QStringLiteral("terminal"),
        _data.selected ? s.primary : s.onSurfaceVariant, iconSize);
    x += iconSize + 6;
    if (_data.running) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
        x += 12;
    }
    QFont f = font();
    f.setWeight(_data.selected ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(s.onSurface);
    int buttonsWidth = 0;
    for (int i = 0; i < _buttons->count(); ++i)
        if (QWidget* w = _buttons->itemAt(i)->widget())
            buttonsWidth += w->sizeHint().width() + 2;
    // At 300 px wide and 24 high, running, with two 22 px buttons: x is 42, the buttons take 48
    // and room is 198. A 40 px badge then leaves the title 152.
    qreal room = width() - x - buttonsWidth - 12;
    QString badge = _data.badge;
    qreal badgeWidth = 0;
    QFont small = font();
    small.setPixelSize(11);
    small.setWeight(QFont::DemiBold);
    if (!badge.isEmpty())
        badgeWidth = QFontMetricsF(small).horizontalAdvance(badge) + 14;
    const QString title
        = QFontMetricsF(f).elidedText(_data.title, Qt::ElideRight, std::max<qreal>(20, room - badgeWidth - 6));
    const qreal titleWidth = QFontMetricsF(f).horizontalAdvance(title);
    p.drawText(QRectF(x, 0, titleWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    x += titleWidth + 8;
    // The title's limit does not go below 20 px, so in a narrow cell the badge gives way: at 120
    // px wide the same header drops it.
    if (!badge.isEmpty() && x + badgeWidth < width() - buttonsWidth) {
        const QRectF pill(x, height() / 2.0 - 8, badgeWidth, 16);
        QColor fill = s.primary;
        fill.setAlphaF(0.16);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, 8, 8);
        p.setFont(small);
        p.setPen(s.primary);
        p.drawText(pill, Qt::AlignCenter, badge);
    }
}

// Acts on the press, not the release; a mouse button whose callback is empty does nothing.
void CellHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && _data.rename)
        _data.rename();
    else if (event->button() == Qt::LeftButton && _data.select)
        _data.select();
}

} // namespace pellara

#include "moc_terminal_controls.cpp"
