#include "pdf/widgets/pdf_pages_view.h"

#include "core/async.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QStackedLayout>
#include <QtConcurrent>
#include <algorithm>

namespace pellara {

namespace {

double pixelsPerPoint()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

// Qt PDF's page view with a soft shadow around each page. The page rectangles follow the
// view's own layout for its custom zoom: pages one under another, centred, with the
// document margins around them and the page spacing between them.
class ShadowedPdfView : public QPdfView {
public:
    using QPdfView::QPdfView;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPdfView::paintEvent(event);
        QPdfDocument* doc = document();
        if (!doc || doc->status() != QPdfDocument::Status::Ready)
            return;
        if (doc != _sizesOf) {
            _sizesOf = doc;
            _sizes.clear();
        }
        const double scale = pixelsPerPoint() * zoomFactor();
        const QMargins m = documentMargins();
        const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const QRect visible(scroll, viewport()->size());
        // The document's width as the view laid it out: its scroll range plus the viewport.
        const int total = horizontalScrollBar()->maximum() + viewport()->width();
        const int count = doc->pageCount();
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        int y = m.top();
        for (int i = 0; i < count && y < visible.bottom(); ++i) {
            // Sizes are asked of the renderer once per page, and only up to the visible ones.
            if (i >= _sizes.size())
                _sizes.append(doc->pagePointSize(i));
            const QSize size = (_sizes.at(i) * scale).toSize();
            const QRect page(QPoint((total - size.width()) / 2, y), size);
            y += page.height() + pageSpacing();
            if (!page.adjusted(-6, -6, 6, 6).intersects(visible))
                continue;
            const QRect r = page.translated(-scroll);
            p.save();
            p.setClipRegion(QRegion(r.adjusted(-6, -6, 6, 6)).subtracted(QRegion(r)));
            for (int ring = 1; ring <= 5; ++ring) {
                p.setPen(QPen(QColor(0, 0, 0, 34 - ring * 6), 1));
                p.drawRoundedRect(QRectF(r).adjusted(-ring + 0.5, -ring + 1.5, ring - 0.5, ring + 0.5), ring, ring);
            }
            p.restore();
        }
    }

private:
    QPdfDocument* _sizesOf = nullptr;
    QList<QSizeF> _sizes; // page sizes in points, filled as pages come into view
};

} // namespace

PdfPagesView::PdfPagesView(const PdfSource& source, Options options, QWidget* parent)
    : QWidget(parent)
    , _handle(std::make_unique<PdfDocumentHandle>(source))
{
    _stack = new QStackedLayout(this);
    _fitWidth = options.fitWidth;
    _view = new ShadowedPdfView(this);
    _view->setAccessibleName(QStringLiteral("Páginas do PDF"));
    _view->setFrameShape(QFrame::NoFrame);
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    _view->setDocumentMargins(QMargins(options.margin, options.margin, options.margin, options.margin));
    _view->setPageSpacing(options.margin);
    if (!options.takesFocus) {
        _view->setFocusPolicy(Qt::NoFocus);
        _view->viewport()->setFocusPolicy(Qt::NoFocus);
        _view->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
        _view->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    }
    _error = new QLabel(this);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setMargin(24);
    _stack->addWidget(_view);
    _stack->addWidget(_error);

    _errorText = describePdfError(_handle->error());
    if (_errorText.isEmpty()) {
        connect(_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this](int page) { Q_EMIT pageChanged(page + 1); });
        connect(_view, &QPdfView::zoomFactorChanged, this, [this](qreal f) { Q_EMIT zoomChanged(f); });
        // The view keeps about twenty rendered pages, megabytes each at full size. Going to a
        // page (buttons, input, thumbnails) drops them once a few new ones were drawn: the
        // pages left behind are out of view then, so nothing visible is drawn again.
        if (auto* renderer = _view->findChild<QPdfPageRenderer*>()) {
            connect(renderer, &QPdfPageRenderer::pageRendered, this,
                [this](int page, QSize, const QImage&, QPdfDocumentRenderOptions, quint64) {
                    _rendered.insert(page);
                    if (!_firstShown) {
                        _firstShown = true;
                        Q_EMIT firstPageRendered();
                    }
                });
        }
        QPdfDocument* doc = &_handle->document();
        if (doc->pageCount() > warmAbove) {
            // The view measures every page when it takes the document, on the UI thread. A
            // worker asks the sizes first (the renderer caches them) so that costs nothing.
            _warming = QtConcurrent::run([doc] {
                for (int i = 0; i < doc->pageCount(); ++i)
                    doc->pagePointSize(i);
            });
            whenFinished(_warming, this, [this](const QFuture<void>&) { _attach(); });
        } else {
            _attach();
        }
    } else {
        _error->setText(_errorText);
        _error->setAccessibleName(_errorText);
        _stack->setCurrentWidget(_error);
    }
    _applyTheme();
    connect(&Theme::instance(), &Theme::changed, this, &PdfPagesView::_applyTheme);
}

void PdfPagesView::_attach()
{
    _view->setDocument(&_handle->document());
    _attached = true;
    if (_fitWidth)
        _fitToWidth();
    Q_EMIT becameReady();
}

PdfPagesView::~PdfPagesView()
{
    _warming.waitForFinished(); // the worker reads the document
    // The view lets go of the document before the document goes, telling nobody.
    blockSignals(true);
    _view->pageNavigator()->disconnect(this);
    _view->disconnect(this);
    _view->setDocument(nullptr);
    // Its renderer's thread may still be drawing a page: it ends before the document goes.
    delete _view;
}

void PdfPagesView::_applyTheme()
{
    const ColorScheme& s = Theme::instance().scheme();
    QPalette p = _view->palette();
    p.setColor(QPalette::Dark, s.surfaceContainerLowest);
    p.setColor(QPalette::Base, s.surfaceContainerLowest);
    _view->setPalette(p);
    QPalette e = _error->palette();
    e.setColor(QPalette::WindowText, s.onSurfaceVariant);
    e.setColor(QPalette::Window, s.surfaceContainerLowest);
    _error->setPalette(e);
    _error->setAutoFillBackground(true);
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (_fitWidth && ready())
        _fitToWidth();
}

void PdfPagesView::_fitToWidth()
{
    // The widest page fills the width between the margins.
    double widest = 0;
    for (int i = 0; i < document().pageCount() && i < 50; ++i)
        widest = std::max(widest, document().pagePointSize(i).width());
    const QMargins m = _view->documentMargins();
    const int scrollBar = _view->verticalScrollBar()->sizeHint().width();
    const int area = width() - m.left() - m.right() - scrollBar;
    if (widest > 0 && area > 0)
        setZoom(area / (widest * pixelsPerPoint()));
}

bool PdfPagesView::ready() const
{
    return _attached && _errorText.isEmpty() && _handle->document().status() == QPdfDocument::Status::Ready
        && _handle->document().pageCount() > 0;
}

int PdfPagesView::currentPage() const
{
    return _view->pageNavigator()->currentPage() + 1;
}

void PdfPagesView::goToPage(int page)
{
    if (_rendered.size() > keptPages) {
        _rendered.clear();
        // A new factor (by a hair) is what makes the view forget its pages.
        _nudge = !_nudge;
        _view->setZoomFactor(_zoom * (_nudge ? 1 + 1e-9 : 1.0));
    }
    _view->pageNavigator()->jump(page - 1, QPointF(), _view->zoomFactor());
}

void PdfPagesView::setZoom(double factor)
{
    _zoom = factor;
    _nudge = false;
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    _view->setZoomFactor(factor);
}

double PdfPagesView::zoom() const
{
    return _zoom;
}

double PdfPagesView::fitFactor() const
{
    const QSizeF points = const_cast<PdfPagesView*>(this)->document().pagePointSize(currentPage() - 1);
    if (points.isEmpty())
        return _view->zoomFactor();
    // Qt PDF draws a page of p points as p × (logical DPI / 72) pixels at factor 1.
    const double perPoint = pixelsPerPoint();
    const QMargins m = _view->documentMargins();
    const QSize area = _view->viewport()->size() - QSize(m.left() + m.right(), m.top() + m.bottom());
    const double fx = area.width() / (points.width() * perPoint);
    const double fy = area.height() / (points.height() * perPoint);
    return std::max(0.05, std::min(fx, fy));
}

} // namespace pellara

#include "moc_pdf_pages_view.cpp"
