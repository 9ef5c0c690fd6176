/*
 * Turns icon names into painted text, pixmaps and icons by way of the icon font. paintMaterialIcon
 * draws a name with the font from materialFont; materialPixmap calls it on a transparent pixmap
 * and keeps the result; materialIcon joins two such pixmaps. The font family is looked up once, at
 * first use.
 */
#include "ui/material_icon.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>

namespace pellara {

static QString materialFamily()
{
    // An installed font wins, then the font file is loaded. If both fail the name is returned
    // anyway, and Qt substitutes another font when it is used.
    static const QString family = [] {
        const QStringList known = QFontDatabase::families();
        if (known.contains(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList added = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return added.isEmpty() ? QStringLiteral("Material Icons") : added.first();
    }();
    return family;
}

QFont materialFont(int pixelSize)
{
    QFont font(materialFamily());
    font.setPixelSize(pixelSize);
    // Keeps Qt from filling in missing glyphs from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void paintMaterialIcon(
    QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize, bool mirror)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialFont(pixelSize));
    painter.setPen(color);
    if (mirror) {
        // Maps x to 2 * centre - x, so the flip stays within `rect`: for a rect from 10 to 30, the
        // centre is 20 and 10 becomes 30.
        painter.translate(rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap materialPixmap(const QString& name, const QColor& color, int size, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    // The key holds whatever changes the pixels. HexArgb includes alpha, so colours that differ
    // only in opacity get separate entries.
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(size)
        + QLatin1Char('|') + QString::number(dpr);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, size, size), name, color, size);
    painter.end();
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon materialIcon(const QString& name, const QColor& color, int size)
{
    QIcon icon;
    // One pixmap for normal and one for double density, so QIcon can choose the closer match for
    // the screen.
    icon.addPixmap(materialPixmap(name, color, size, 1.0));
    icon.addPixmap(materialPixmap(name, color, size, 2.0));
    return icon;
}

} // namespace pellara
