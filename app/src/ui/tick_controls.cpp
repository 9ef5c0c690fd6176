/*
 * Paints a tick box and an on/off switch from the current colour scheme. paintTick draws the box
 * for any caller and TickBox reuses it beside its own text, while Switch paints itself from its
 * scale and checked state. The scheme is read again at each paint, so both widgets need just a
 * repaint when Theme emits changed.
 */
#include "ui/tick_controls.h"

#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QPainter>

namespace pellara {

void paintTick(QPainter& p, const QRectF& box, Qt::CheckState state, bool enabled)
{
    const ColorScheme& s = Theme::instance().scheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(enabled ? 1.0 : 0.38);
    // The outline pen is 2 wide and centred on its path, so an inset of 1 keeps it inside: an
    // 18-wide box gives a 16-wide path with ink from 0 to 18.
    const QRectF r = box.adjusted(1, 1, -1, -1);
    if (state == Qt::Unchecked) {
        p.setPen(QPen(s.onSurfaceVariant, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 2.5, 2.5);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawRoundedRect(r, 2.5, 2.5);
        paintMaterialIcon(
            p, box, state == Qt::Checked ? QStringLiteral("check") : QStringLiteral("remove"), s.onPrimary, 16);
    }
    p.restore();
}

TickBox::TickBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize TickBox::sizeHint() const
{
    // Box 18, gap 12, then the text and 4 to spare: a text 100 wide asks for 134. The first two
    // add up to the 30 where paintEvent starts the text, so change them together.
    return { 18 + 12 + fontMetrics().horizontalAdvance(text()) + 4, std::max(24, fontMetrics().height() + 4) };
}

bool TickBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TickBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF box(0, (height() - 18) / 2.0, 18, 18);
    paintTick(p, box, checkState(), isEnabled());
    const ColorScheme& s = Theme::instance().scheme();
    // paintTick restores the painter, so its reduced opacity does not reach the text, which needs
    // its own alpha.
    QColor fg = s.onSurface;
    if (!isEnabled())
        fg.setAlphaF(0.38);
    p.setPen(fg);
    p.drawText(QRect(30, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(s.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-2.5, -2.5, 2.5, 2.5), 4, 4);
    }
}

Switch::Switch(QWidget* parent, qreal scale)
    : QAbstractButton(parent)
    , _scale(scale)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize Switch::sizeHint() const
{
    return QSize(qRound(44 * _scale), qRound(26 * _scale));
}

void Switch::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF full(44 * _scale, 26 * _scale);
    QRectF track(QPointF((width() - full.width()) / 2, (height() - full.height()) / 2), full);
    track.adjust(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    const bool on = isChecked();
    p.setOpacity(isEnabled() ? 1.0 : 0.38);
    p.setPen(on ? Qt::NoPen : QPen(s.outline, 1.5));
    p.setBrush(on ? s.primary : s.surfaceContainerHighest);
    p.drawRoundedRect(track, r, r);
    // At scale 1 the track is 42 × 24 from x = 1, so the knob is 18 wide at x = 31 when on and 14
    // wide at x = 13 when off.
    const qreal knob = on ? track.height() - 6 : track.height() - 10;
    const qreal cx = on ? track.right() - r : track.left() + r;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? s.onPrimary : s.outline);
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary, 1.5));
        p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), r + 1.5, r + 1.5);
    }
}

} // namespace pellara

#include "moc_tick_controls.cpp"
