/*
 * Paints an item's picture in two layers: first the loaded image or, without one, a tinted glyph
 * chosen by the entry's kind, then a badge if the entry is a link. All sizes derive from the given
 * square, so the same code serves small rows and large grid cells. The painter's pen, brush and
 * render hints are put back after each change, as the caller goes on using it.
 */
#include "files/widgets/file_icons.h"

#include "files/file_views.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace pellara {

QString kindGlyph(const FileEntry& entry)
{
    switch (iconFor(entry)) {
    case FileIcon::folder:
        return QStringLiteral("folder");
    case FileIcon::pdf:
        return QStringLiteral("picture_as_pdf");
    case FileIcon::image:
        return QStringLiteral("image");
    case FileIcon::archive:
        return QStringLiteral("folder_zip");
    case FileIcon::installer:
        return QStringLiteral("install_desktop");
    case FileIcon::document:
        // Leads to the return below the switch, which also answers for a value outside the listed
        // cases.
        break;
    }
    return QStringLiteral("description");
}

namespace {

// A link's mark over the bottom-left corner of its picture: the link glyph on a disc of the
// surface colour, in the error colour when the link is broken.
void paintLinkBadge(QPainter& painter, const QRect& square, const FileEntry& entry)
{
    const ColorScheme& scheme = Theme::instance().scheme();
    // Half the picture in the rows, never larger than a small mark on big pictures.
    const int side = std::clamp(int(qRound(std::min(square.width(), square.height()) * 0.5)), 12, 30);
    // QRect::bottom() is top + height - 1, hence the + 1 to make the disc end flush with the
    // square. A 20 pixel square gives a half of 10, raised to 12, so the disc starts 8 below the
    // top; a 100 pixel square gives 50, cut to 30.
    const QRectF disc(square.left(), square.bottom() + 1 - side, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.surface);
    painter.drawEllipse(disc);
    painter.restore();
    const int glyphSide = std::max(6, int(qRound(side * 0.8)));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The size is in logical pixels and the device's ratio goes along separately, so the glyph can
    // be rendered sharp on dense screens.
    const QPixmap glyph = materialPixmap(entry.broken ? QStringLiteral("link_off") : QStringLiteral("link"),
        entry.broken ? scheme.error : scheme.onSurface, glyphSide, dpr);
    painter.drawPixmap(QPointF(disc.left() + (side - glyphSide) / 2.0, disc.top() + (side - glyphSide) / 2.0), glyph);
}

void paintKindPicture(QPainter& painter, const QRect& square, const FileEntry& entry, const QImage& picture)
{
    if (!picture.isNull()) {
        // Small images are enlarged too: 200 x 100 in a square of 20 becomes 20 x 10, placed 5
        // below the top.
        const QSize fitted = picture.size().scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF(square.left() + (square.width() - fitted.width()) / 2.0,
                                square.top() + (square.height() - fitted.height()) / 2.0),
            QSizeF(fitted));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
        painter.restore();
        return;
    }
    const ColorScheme& scheme = Theme::instance().scheme();
    const QColor color = entry.isDir ? scheme.primary : scheme.onSurfaceVariant;
    // At least 1, so a tiny or empty square still asks for a valid glyph size.
    const int side = std::max(1, int(qRound(std::min(square.width(), square.height()) * 0.8)));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap glyph = materialPixmap(kindGlyph(entry), color, side, dpr);
    painter.drawPixmap(square.left() + (square.width() - side) / 2, square.top() + (square.height() - side) / 2, glyph);
}

} // namespace

void paintItemPicture(QPainter& painter, const QRect& square, const FileEntry& entry, const QImage& picture)
{
    // The picture goes first, or it would cover the badge.
    paintKindPicture(painter, square, entry, picture);
    if (entry.isLink)
        paintLinkBadge(painter, square, entry);
}

} // namespace pellara
