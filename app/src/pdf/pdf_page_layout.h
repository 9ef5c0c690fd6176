#pragma once
// Where each page of a document sits in the pages view: one under another, centred in the
// wider of the document and the view, with margins around them and spacing between them, in
// pixels at a scale (zoom × pixels per point). Positions are 64-bit: a million pages at 800 %
// reach past 2^31 pixels. Laying out is one pass over the measured sizes, and finding the
// pages in a stretch is a binary search, so nothing costs in proportion to the page count
// while scrolling.

#include <QList>
#include <QSizeF>
#include <QtGlobal>
#include <vector>

namespace pellara {

struct PdfPageRect {
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;

    qint64 bottom() const { return y + height; } // exclusive
    qint64 right() const { return x + width; } // exclusive
    bool operator==(const PdfPageRect&) const = default;
};

class PdfPageLayout {
public:
    void setPages(const QList<QSizeF>& points);
    void setScale(double pixelsPerPoint);
    void setMargins(int margin, int spacing);
    void setViewportWidth(qint64 width);

    int pageCount() const { return int(_points.size()); }
    double scale() const { return _scale; }
    int margin() const { return _margin; }
    // The whole document, margins included.
    qint64 width() const;
    qint64 height() const;
    // 0-based.
    PdfPageRect pageRect(int page) const;
    // The page whose top is the last at or above `y` (the first page above them all).
    int pageAt(qint64 y) const;
    // The pages that meet the rows top … bottom (exclusive): [first, last], or first > last.
    std::pair<int, int> pagesBetween(qint64 top, qint64 bottom) const;

private:
    void _layOut();

    QList<QSizeF> _points;
    double _scale = 1.0;
    int _margin = 0;
    int _spacing = 0;
    qint64 _viewportWidth = 0;
    qint64 _widest = 0;
    std::vector<qint64> _tops; // each page's top
    std::vector<qint64> _sizes; // width and height of page i at 2i and 2i + 1
};

} // namespace pellara
