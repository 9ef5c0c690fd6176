#include "pdf/pdf_page_layout.h"

#include <algorithm>
#include <cmath>

namespace pellara {

namespace {

// A page is at least one pixel a side, and at most 2^28: beyond what any zoom of a real page
// reaches, and twice that in device pixels still fits an int.
qint64 pixels(double points, double scale)
{
    constexpr double most = double(1 << 28);
    return qint64(std::llround(std::clamp(points * scale, 1.0, most)));
}

} // namespace

void PdfPageLayout::setPages(const QList<QSizeF>& points)
{
    _points = points;
    _layOut();
}

void PdfPageLayout::setScale(double pixelsPerPoint)
{
    _scale = pixelsPerPoint;
    _layOut();
}

void PdfPageLayout::setMargins(int margin, int spacing)
{
    _margin = margin;
    _spacing = spacing;
    _layOut();
}

void PdfPageLayout::setViewportWidth(qint64 width)
{
    _viewportWidth = width;
}

void PdfPageLayout::_layOut()
{
    const qsizetype count = _points.size();
    _tops.resize(size_t(count));
    _sizes.resize(size_t(count) * 2);
    _widest = 0;
    qint64 y = _margin;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 w = pixels(_points[i].width(), _scale);
        const qint64 h = pixels(_points[i].height(), _scale);
        _sizes[size_t(i) * 2] = w;
        _sizes[size_t(i) * 2 + 1] = h;
        _tops[size_t(i)] = y;
        y += h + _spacing;
        _widest = std::max(_widest, w);
    }
}

qint64 PdfPageLayout::width() const
{
    return _widest + 2 * _margin;
}

qint64 PdfPageLayout::height() const
{
    if (_tops.empty())
        return 0;
    return _tops.back() + _sizes.back() + _margin;
}

PdfPageRect PdfPageLayout::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const qint64 w = _sizes[size_t(page) * 2];
    const qint64 h = _sizes[size_t(page) * 2 + 1];
    return { (std::max(width(), _viewportWidth) - w) / 2, _tops[size_t(page)], w, h };
}

int PdfPageLayout::pageAt(qint64 y) const
{
    if (_tops.empty())
        return 0;
    const auto it = std::upper_bound(_tops.begin(), _tops.end(), y);
    return it == _tops.begin() ? 0 : int(it - _tops.begin()) - 1;
}

std::pair<int, int> PdfPageLayout::pagesBetween(qint64 top, qint64 bottom) const
{
    if (_tops.empty() || bottom <= top)
        return { 0, -1 };
    int first = pageAt(top);
    if (pageRect(first).bottom() <= top)
        ++first; // top falls in the spacing below it
    int last = pageAt(bottom - 1);
    if (pageRect(last).y >= bottom)
        --last; // bottom lies above the first page
    return { first, last };
}

} // namespace pellara
