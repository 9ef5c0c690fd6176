/*
 * Paints two timer-driven indicators. Timer ticks advance a counter and request a repaint, and
 * paintEvent derives the picture from that counter and the current theme. The spinner's timer
 * follows its visibility, while the bar's runs only in indefinite mode.
 */
#include "ui/progress_controls.h"

#include "ui/theme.h"

#include <QPainter>

namespace pellara {

Spinner::Spinner(QWidget* parent, int size)
    : QWidget(parent)
    , _size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Carregando"));
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms makes a full turn in 60 ticks, just under a second.
        _angle = (_angle + 6) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*)
{
    _timer.start();
}

void Spinner::hideEvent(QHideEvent*)
{
    _timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = 3;
    // The inset keeps the 3px stroke, half of which lies outside the arc's path, within the
    // widget.
    QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    p.setPen(QPen(Theme::instance().scheme().primary, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // arc turn clockwise. It spans 270 degrees, leaving a quarter open.
    p.drawArc(r, -_angle * 16, 270 * 16);
}

UsageBar::UsageBar(QWidget* parent, int height)
    : QWidget(parent)
    , _height(height)
{
    setFixedHeight(height);
    setMinimumWidth(60);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _phase = (_phase + 1) % 120;
        update();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void UsageBar::setRatio(double ratio)
{
    _ratio = std::clamp(ratio, 0.0, 1.0);
    update();
}

// The ratio is kept while sweeping and shows again once this is turned off.
void UsageBar::setIndefinite(bool on)
{
    _indefinite = on;
    if (on)
        _timer.start();
    else
        _timer.stop();
    update();
}

void UsageBar::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(s.surfaceContainerHighest);
    p.drawRoundedRect(r, radius, radius);
    QColor fill = s.primary;
    // From 0.9 upwards the fill takes the error colour, but not while sweeping, when the ratio is
    // not shown.
    if (!_indefinite && _ratio >= 0.9)
        fill = s.error;
    p.setBrush(fill);
    if (_indefinite) {
        const qreal span = r.width() * 0.3;
        // The block enters from beyond the left edge and leaves past the right. At width 200 it is
        // 60 wide: phase 0 puts x at -60, phase 60 at 70, the middle. Clipping hides the parts
        // outside.
        const qreal x = (r.width() + span) * (_phase / 120.0) - span;
        p.setClipRect(r);
        p.drawRoundedRect(QRectF(x, r.top(), span, r.height()), radius, radius);
    } else if (_ratio > 0) {
        // A tiny ratio still fills at least the bar's height, so the rounded ends keep their
        // shape: 0.01 of 160 is 1.6, drawn as 6 on a 6px bar. Zero draws no fill.
        p.drawRoundedRect(
            QRectF(r.left(), r.top(), std::max(r.height(), r.width() * _ratio), r.height()), radius, radius);
    }
}

} // namespace pellara

#include "moc_progress_controls.cpp"
