#pragma once
// A document's pages one under another in a scroll area, each with a soft shadow, drawn by
// the render queue at the size shown and only where shown. The layout is the measured page
// sizes at the zoom; the current page is the one under the line 40 % down the view.

#include "pdf/pdf_page_layout.h"
#include "pdf/pdf_render_queue.h"

#include <QAbstractScrollArea>

namespace pellara {

class PdfPagesCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PdfPagesCanvas(QWidget* parent = nullptr);

    void setDocument(PdfDocumentRef document);
    // The document's page sizes changed (pages measured later): laid out again, the page at
    // the top kept there.
    void pageSizesChanged();
    void setMargins(int margin, int spacing);
    // Pixels per point at zoom 1: the screen's logical DPI / 72.
    static double pixelsPerPoint();

    double zoomFactor() const { return _zoom; }
    void setZoomFactor(double factor);
    // 0-based.
    int currentPage() const { return _current; }
    // The page's top at the view's top.
    void goToPage(int page);

    const PdfPageLayout& layout() const { return _layout; }
    PdfRenderQueue& renders() { return _renders; }
    const PdfRenderQueue& renders() const { return _renders; }

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomFactorChanged(double factor);
    // The first picture of a page at its shown size was painted (once per document).
    void firstPagePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _relayout();
    void _updateCurrent();
    // Scroll bars count in steps of `unit` pixels when the document is taller or wider than
    // a scroll bar's range.
    qint64 _scrollX() const;
    qint64 _scrollY() const;

    PdfDocumentRef _document;
    PdfPageLayout _layout;
    PdfRenderQueue _renders;
    double _zoom = 1.0;
    int _current = 0;
    bool _pagePainted = false;
    qint64 _unitX = 1;
    qint64 _unitY = 1;
};

} // namespace pellara
