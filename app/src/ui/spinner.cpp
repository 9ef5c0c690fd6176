/*
 * Advances an angle by timer and draws an open arc from it, with the timer running only between
 * show and hide events.
 */
#include "ui/spinner.h"

#include "ui/theme.h"

#include <QPainter>

namespace pellara {

Spinner::Spinner(int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Carregando"));
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 8) % 360;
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
    p.setPen(QPen(Theme::instance().scheme().primary, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns clockwise.
    p.drawArc(r, -_angle * 16, 270 * 16);
}

} // namespace pellara
