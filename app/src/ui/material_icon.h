#pragma once
// Icons of the Material Design icon font, drawn by name (the font's ligatures) in any colour.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace pellara {

// The icon font at a pixel size; falls back to the system's font when the font is missing.
QFont materialFont(int pixelSize);
// Draws the named icon centred in `rect`; `mirror` flips it horizontally.
void paintMaterialIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize,
    bool mirror = false);
// The named icon as a pixmap of `size` device-independent pixels (cached).
QPixmap materialPixmap(const QString& name, const QColor& color, int size, qreal dpr = 1.0);
QIcon materialIcon(const QString& name, const QColor& color, int size = 20);

} // namespace pellara
