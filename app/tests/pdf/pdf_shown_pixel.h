#pragma once
// What a pages view shows of a page, for the tests of the widgets that show PDFs.

#include "pdf/widgets/pdf_pages_canvas.h"

#include <QImage>
#include <QPointF>
#include <QScrollBar>

namespace pellara::test {

// The colour the view shows at a point of a page given as shares of its width and height.
inline QRgb shownPagePixel(PdfPagesCanvas* canvas, int page, QPointF share)
{
    const PdfPageRect r = canvas->layout().pageRect(page);
    const QImage shot = canvas->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QPointF at(r.x + r.width * share.x() - canvas->horizontalScrollBar()->value(),
        r.y + r.height * share.y() - canvas->verticalScrollBar()->value());
    return shot.pixel((at * dpr).toPoint());
}

// What the view shows of a page (the part of it on screen), in device pixels.
inline QImage shownPage(PdfPagesCanvas* canvas, int page)
{
    const PdfPageRect r = canvas->layout().pageRect(page);
    const QImage shot = canvas->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRectF at(r.x - canvas->horizontalScrollBar()->value(), r.y - canvas->verticalScrollBar()->value(), r.width,
        r.height);
    return shot.copy(QRectF(at.topLeft() * dpr, at.size() * dpr).toRect());
}

} // namespace pellara::test
