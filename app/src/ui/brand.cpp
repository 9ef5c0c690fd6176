/*
 * Draws the application icon, alone or in the sidebar header, from one image resource. Both
 * widgets call brandPixmap as they paint, with their current device pixel ratio, so the icon stays
 * sharp when the window moves to a screen of another density. The header also reads its colours
 * while painting, so a theme change needs just a repaint.
 */
#include "ui/brand.h"

#include "ui/theme.h"

#include <QPainter>

namespace pellara {

QPixmap brandPixmap(int size, qreal dpr)
{
    // Loaded once, at the first call; each scaling starts from this full image, so no quality is
    // lost from one size to the next.
    static const QImage source(QStringLiteral(":/assets/brand/app_icon.png"));
    // Size 40 at ratio 2 gives up to 80 physical pixels a side, which the ratio set below turns
    // back into 40 when drawn.
    QPixmap pixmap
        = QPixmap::fromImage(source.scaled(QSize(size, size) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

BrandIcon::BrandIcon(int size, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , _size(size)
    , _opacity(opacity)
{
    setFixedSize(size, size);
}

void BrandIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.drawPixmap(0, 0, brandPixmap(_size, devicePixelRatioF()));
}

BrandHeader::BrandHeader(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(64);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BrandHeader::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = Theme::instance().scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int iconSize = 40;
    const int x = 16;
    // At the fixed height of 64, y is 12 and the icon ends at 52. The two lines meet at its
    // middle, 32: the upper is aligned to the bottom of its half, the lower to the top.
    const int y = (height() - iconSize) / 2;
    painter.drawPixmap(x, y, brandPixmap(iconSize, devicePixelRatioF()));
    QFont bold = font();
    bold.setPixelSize(15);
    bold.setWeight(QFont::Bold);
    painter.setFont(bold);
    painter.setPen(c.onSurface);
    const int textX = x + iconSize + 10;
    painter.drawText(
        QRect(textX, y, width() - textX, iconSize / 2), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Pellara"));
    QFont regular = font();
    regular.setPixelSize(13);
    painter.setFont(regular);
    painter.setPen(c.primary);
    painter.drawText(QRect(textX, y + iconSize / 2, width() - textX, iconSize / 2), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("Explorer"));
}

} // namespace pellara

#include "moc_brand.cpp"
