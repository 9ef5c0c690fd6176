#include "pdf/widgets/pdf_pages_canvas.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <algorithm>
#include <climits>
#include <cmath>

namespace pellara {

namespace {

constexpr int shadow = 6;

// Draws the part of `image`, shown over `target`, that falls inside `visible`: a picture
// scaled up from another zoom may lie far beyond the view.
void drawPart(QPainter& p, const QImage& image, const QRectF& target, const QRectF& visible)
{
    const QRectF shown = target.intersected(visible);
    if (shown.isEmpty() || image.isNull())
        return;
    const double kx = image.width() / target.width();
    const double ky = image.height() / target.height();
    p.drawImage(shown, image,
        QRectF((shown.x() - target.x()) * kx, (shown.y() - target.y()) * ky, shown.width() * kx, shown.height() * ky));
}

// The soft shadow around a small page: its corners and the middle of its sides make the
// shadow of any page, which costs a few small drawings where stroking the rings around a
// whole page took milliseconds.
const QImage& shadowPicture()
{
    static const QImage picture = [] {
        const int side = 4 * shadow + 2;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF page(shadow, shadow, 2 * shadow + 2, 2 * shadow + 2);
        for (int ring = 1; ring <= 5; ++ring) {
            p.setPen(QPen(QColor(0, 0, 0, 34 - ring * 6), 1));
            p.drawRoundedRect(page.adjusted(-ring + 0.5, -ring + 1.5, ring - 0.5, ring + 0.5), ring, ring);
        }
        return image;
    }();
    return picture;
}

// The shadow around `page`, whose inside the page then covers.
void drawShadow(QPainter& p, const QRect& page)
{
    const QImage& image = shadowPicture();
    const int c = 2 * shadow; // a corner: the shadow and as much of the page
    const int mid = c; // the middle column and row of the picture, stretched along the sides
    const QRect outer = page.adjusted(-shadow, -shadow, shadow, shadow);
    const int w = outer.width() - 2 * c;
    const int h = outer.height() - 2 * c;
    const int right = outer.right() + 1 - c;
    const int bottom = outer.bottom() + 1 - c;
    const int far = image.width() - c;
    p.drawImage(QPoint(outer.left(), outer.top()), image, QRect(0, 0, c, c));
    p.drawImage(QPoint(right, outer.top()), image, QRect(far, 0, c, c));
    p.drawImage(QPoint(outer.left(), bottom), image, QRect(0, far, c, c));
    p.drawImage(QPoint(right, bottom), image, QRect(far, far, c, c));
    if (w > 0) {
        p.drawImage(QRect(outer.left() + c, outer.top(), w, c), image, QRect(mid, 0, 1, c));
        p.drawImage(QRect(outer.left() + c, bottom, w, c), image, QRect(mid, far, 1, c));
    }
    if (h > 0) {
        p.drawImage(QRect(outer.left(), outer.top() + c, c, h), image, QRect(0, mid, c, 1));
        p.drawImage(QRect(right, outer.top() + c, c, h), image, QRect(far, mid, c, 1));
    }
}

qint64 unitFor(qint64 range)
{
    return std::max<qint64>(1, (range + INT_MAX - 1) / INT_MAX);
}

} // namespace

PdfPagesCanvas::PdfPagesCanvas(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    QScroller::grabGesture(this);
    connect(&_renders, &PdfRenderQueue::drawn, viewport(), qOverload<>(&QWidget::update));
}

double PdfPagesCanvas::pixelsPerPoint()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

void PdfPagesCanvas::setDocument(PdfDocumentRef document)
{
    _document = std::move(document);
    _renders.setDocument(_document);
    _layout.setPages(_document ? _document->pageSizes() : QList<QSizeF>());
    _layout.setScale(pixelsPerPoint() * _zoom);
    _current = 0;
    _pagePainted = false;
    _relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void PdfPagesCanvas::pageSizesChanged()
{
    if (!_document)
        return;
    // The page at the top stays there, at the same share of its height.
    const qint64 sy = _scrollY();
    const int top = _layout.pageAt(sy);
    const PdfPageRect before = _layout.pageRect(top);
    const double share = before.height > 0 ? double(sy - before.y) / before.height : 0.0;
    _layout.setPages(_document->pageSizes());
    _relayout();
    const PdfPageRect after = _layout.pageRect(top);
    verticalScrollBar()->setValue(int((after.y + qint64(share * after.height)) / _unitY));
    _updateCurrent();
    viewport()->update();
}

void PdfPagesCanvas::setMargins(int margin, int spacing)
{
    _layout.setMargins(margin, spacing);
    _relayout();
}

void PdfPagesCanvas::setZoomFactor(double factor)
{
    if (factor == _zoom)
        return;
    // The same place stays in view: the scroll position keeps its share of the height.
    const qint64 oldHeight = std::max<qint64>(1, _layout.height());
    const double share = double(_scrollY()) / oldHeight;
    _zoom = factor;
    _layout.setScale(pixelsPerPoint() * _zoom);
    _relayout();
    verticalScrollBar()->setValue(int(std::llround(share * _layout.height() / _unitY)));
    viewport()->update();
    Q_EMIT zoomFactorChanged(_zoom);
}

void PdfPagesCanvas::goToPage(int page)
{
    if (_layout.pageCount() == 0)
        return;
    page = std::clamp(page, 0, _layout.pageCount() - 1);
    verticalScrollBar()->setValue(int(_layout.pageRect(page).y / _unitY));
    // The page asked for is the current one, even where the end of the document keeps it
    // from reaching the top.
    if (page != _current) {
        _current = page;
        Q_EMIT currentPageChanged(_current);
    }
}

qint64 PdfPagesCanvas::_scrollX() const
{
    return qint64(horizontalScrollBar()->value()) * _unitX;
}

qint64 PdfPagesCanvas::_scrollY() const
{
    return qint64(verticalScrollBar()->value()) * _unitY;
}

void PdfPagesCanvas::_relayout()
{
    const QSize view = viewport()->size();
    _layout.setViewportWidth(view.width());
    const qint64 rangeX = std::max<qint64>(0, _layout.width() - view.width());
    const qint64 rangeY = std::max<qint64>(0, _layout.height() - view.height());
    _unitX = unitFor(rangeX);
    _unitY = unitFor(rangeY);
    horizontalScrollBar()->setRange(0, int(rangeX / _unitX));
    horizontalScrollBar()->setPageStep(int(std::max<qint64>(1, view.width() / _unitX)));
    verticalScrollBar()->setRange(0, int(rangeY / _unitY));
    verticalScrollBar()->setPageStep(int(std::max<qint64>(1, view.height() / _unitY)));
    const qreal dpr = viewport()->devicePixelRatioF();
    // About six screens of pictures besides those shown.
    _renders.setBudget(qint64(6 * view.width() * view.height() * dpr * dpr));
}

void PdfPagesCanvas::_updateCurrent()
{
    if (_layout.pageCount() == 0)
        return;
    const int page = _layout.pageAt(_scrollY() + qint64(viewport()->height() * 0.4));
    if (page != _current) {
        _current = page;
        Q_EMIT currentPageChanged(_current);
    }
}

void PdfPagesCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    _relayout();
    _updateCurrent();
}

void PdfPagesCanvas::scrollContentsBy(int, int)
{
    _updateCurrent();
    viewport()->update();
}

void PdfPagesCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().brush(QPalette::Dark));
    if (!_document || _layout.pageCount() == 0)
        return;
    const QSize view = viewport()->size();
    const QRectF visible(QPointF(0, 0), QSizeF(view));
    const qreal dpr = viewport()->devicePixelRatioF();
    const qint64 sx = _scrollX();
    const qint64 sy = _scrollY();
    // Wanted around what is shown: a quarter of the view above and below, an eighth left and
    // right, so that a short scroll draws nothing new.
    const qint64 padX = view.width() / 8;
    const qint64 padY = view.height() / 4;
    const auto [first, last] = _layout.pagesBetween(sy - shadow, sy + view.height() + shadow);

    // What the pages shown need comes first, so that a missing picture is on its way while
    // this paint goes on.
    struct Shown {
        int page;
        QRect onScreen;
        QSize pageSize; // in device pixels
        const PdfRenderQueue::Picture* held;
    };
    QList<Shown> shown;
    QList<PdfRegion> wishes;
    const std::optional<PdfRegion>& coming = _renders.inFlight();
    for (int i = first; i <= last; ++i) {
        const PdfPageRect r = _layout.pageRect(i);
        // The page on screen, cut a little beyond the view so that a huge page fits an int.
        const qint64 left = std::max(r.x - sx, qint64(-2 * shadow));
        const qint64 top = std::max(r.y - sy, qint64(-2 * shadow));
        const qint64 right = std::min(r.right() - sx, qint64(view.width() + 2 * shadow));
        const qint64 bottom = std::min(r.bottom() - sy, qint64(view.height() + 2 * shadow));
        if (right <= left || bottom <= top)
            continue;
        const QRect onScreen(int(left), int(top), int(right - left), int(bottom - top));
        // What is shown of the page, in its own device pixels.
        const QSize pageSize(int(std::llround(r.width * dpr)), int(std::llround(r.height * dpr)));
        const auto pageX = [&](qint64 x) { return std::clamp<qint64>(x - r.x, 0, r.width); };
        const auto pageY = [&](qint64 y) { return std::clamp<qint64>(y - r.y, 0, r.height); };
        const auto devicePart = [&](qint64 x0, qint64 y0, qint64 x1, qint64 y1) {
            const int dx0 = int(std::floor(x0 * dpr));
            const int dy0 = int(std::floor(y0 * dpr));
            const int dx1 = std::min(pageSize.width(), int(std::ceil(x1 * dpr)));
            const int dy1 = std::min(pageSize.height(), int(std::ceil(y1 * dpr)));
            return QRect(QPoint(dx0, dy0), QPoint(dx1 - 1, dy1 - 1));
        };
        const QRect needed = devicePart(pageX(sx), pageY(sy), pageX(sx + view.width()), pageY(sy + view.height()));
        const PdfRenderQueue::Picture* held = needed.isEmpty() ? nullptr : _renders.covering(i, pageSize, needed);
        shown.append({ i, onScreen, pageSize, held });
        if (needed.isEmpty())
            continue;
        if (held)
            wishes.append(held->region);
        else if (coming && coming->page == i && coming->pageSize == pageSize && coming->clip.contains(needed))
            wishes.append(*coming); // the drawing under way will do
        else
            wishes.append({ i, pageSize,
                devicePart(pageX(sx - padX), pageY(sy - padY), pageX(sx + view.width() + padX),
                    pageY(sy + view.height() + padY)) });
    }
    _renders.wish(wishes);

    bool painted = false;
    for (const Shown& page : std::as_const(shown)) {
        drawShadow(p, page.onScreen);
        p.fillRect(page.onScreen, Qt::white);
        const PdfPageRect r = _layout.pageRect(page.page);
        const auto target = [&](const PdfRegion& region) {
            // The region's place on screen at this page size (another zoom scales it).
            const double kx = double(page.pageSize.width()) / region.pageSize.width() / dpr;
            const double ky = double(page.pageSize.height()) / region.pageSize.height() / dpr;
            return QRectF(double(r.x - sx) + region.clip.x() * kx, double(r.y - sy) + region.clip.y() * ky,
                region.clip.width() * kx, region.clip.height() * ky);
        };
        if (page.held) {
            drawPart(p, page.held->image, target(page.held->region), visible);
            painted = true;
            continue;
        }
        // Until the new picture comes, the page's pictures at other sizes stand in.
        for (const PdfRenderQueue::Picture* stale : _renders.picturesOf(page.page))
            drawPart(p, stale->image, target(stale->region), visible);
    }
    if (painted && !_pagePainted) {
        _pagePainted = true;
        Q_EMIT firstPagePainted();
    }
}

} // namespace pellara

#include "moc_pdf_pages_canvas.cpp"
