/*
 * Opens a PDF in the background and shows either its pages or an error text, with the canvas and a
 * label stacked in one layout. The constructor connects the canvas's signals and then starts the
 * opening, whose result _take() turns into one of the two. The first finished drawing starts
 * _measureRest(), which fills in the remaining page sizes slice by slice. _document is set only by
 * a successful opening, so whatever dereferences it must first check ready() or run after _take()
 * has stored it. Pages count from 1 here and from 0 in the canvas.
 */
#include "pdf/widgets/pdf_pages_view.h"

#include "core/async.h"
#include "pdf/widgets/pdf_pages_canvas.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <algorithm>

namespace pellara {

PdfPagesView::PdfPagesView(const PdfSource& source, Options options, QWidget* parent)
    : QWidget(parent)
    , _fitWidth(options.fitWidth)
    , _identity(source.identity())
{
    _stack = new QStackedLayout(this);
    _canvas = new PdfPagesCanvas(this);
    _canvas->setAccessibleName(QStringLiteral("Páginas do PDF"));
    _canvas->setFrameShape(QFrame::NoFrame);
    // A negative spacing takes the margin: margin 8 with spacing -1 leaves 8 between pages.
    _canvas->setMargins(options.margin, options.spacing < 0 ? options.margin : options.spacing);
    if (!options.takesFocus) {
        // The viewport and the scroll bars have focus policies of their own, which the canvas's
        // setting does not change.
        _canvas->setFocusPolicy(Qt::NoFocus);
        _canvas->viewport()->setFocusPolicy(Qt::NoFocus);
        _canvas->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
        _canvas->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    }
    _error = new QLabel(this);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setMargin(24);
    // The first widget added is the stack's current one, so the empty canvas shows while the
    // document is opening.
    _stack->addWidget(_canvas);
    _stack->addWidget(_error);

    connect(_canvas, &PdfPagesCanvas::currentPageChanged, this, [this](int page) { Q_EMIT pageChanged(page + 1); });
    connect(_canvas, &PdfPagesCanvas::zoomFactorChanged, this, [this](double f) { Q_EMIT zoomChanged(f); });
    connect(&_canvas->renders(), &PdfRenderQueue::drawn, this, [this] {
        if (!_firstShown) {
            _firstShown = true;
            // The other pages are measured once the first one is drawn: not before it.
            detach(_measureRest());
        }
    });
    connect(_canvas, &PdfPagesCanvas::firstPagePainted, this, &PdfPagesView::firstPagePainted);
    _opening = openPdfDocument(source);
    whenFinished(_opening, this, [this](const QFuture<PdfDocumentRef>& done) {
        // A future that ended without a result, as a cancelled one can, is handed on as a null
        // document.
        _take(done.resultCount() > 0 ? done.result() : PdfDocumentRef());
    });
    _applyTheme();
    connect(&Theme::instance(), &Theme::changed, this, &PdfPagesView::_applyTheme);
}

PdfPagesView::~PdfPagesView()
{
    // The measuring of a long document stops; a drawing in flight keeps its own reference.
    _opening.cancel();
}

void PdfPagesView::_take(PdfDocumentRef document)
{
    _opened = true;
    // A null document counts as an Unknown error. An empty text means success, and ready() relies
    // on the same rule.
    _errorText = describePdfError(document ? document->error() : QPdfDocument::Error::Unknown);
    if (!_errorText.isEmpty()) {
        _error->setText(_errorText);
        _error->setAccessibleName(_errorText);
        _stack->setCurrentWidget(_error);
        Q_EMIT openFinished();
        return;
    }
    _document = std::move(document);
    _canvas->setDocument(_document);
    if (_fitWidth)
        _fitToWidth();
    Q_EMIT openFinished();
}

QCoro::Task<> PdfPagesView::_measureRest()
{
    // Slices of a few milliseconds each, so that drawings come in between.
    constexpr int slice = 128;
    // The view can be deleted while the coroutine is suspended, so self has to be tested after the
    // await before any member is touched. The local document reference keeps the document alive
    // meanwhile.
    QPointer<PdfPagesView> self(this);
    const PdfDocumentRef document = _document;
    if (!document)
        co_return;
    while (document->measuredPages() < document->pageCount()) {
        const int first = document->measuredPages();
        QList<QSizeF> sizes;
        try {
            sizes = co_await settled(measurePdfPages(document, first, slice));
        } catch (const AppError&) {
            // A failed slice ends the measuring without an error message; the pages stay usable
            // with the sizes they have.
            co_return;
        }
        if (!self || self->_document != document || sizes.isEmpty())
            co_return;
        // The canvas is laid out before the zoom is fitted, and the signal comes last, so
        // listeners find both up to date.
        if (document->setMeasured(first, sizes)) {
            _canvas->pageSizesChanged();
            if (_fitWidth)
                _fitToWidth();
            Q_EMIT pageSizesChanged();
        }
    }
}

void PdfPagesView::_applyTheme()
{
    const ColorScheme& s = Theme::instance().scheme();
    QPalette p = _canvas->palette();
    p.setColor(QPalette::Dark, s.surfaceContainerLowest);
    p.setColor(QPalette::Base, s.surfaceContainerLowest);
    _canvas->setPalette(p);
    QPalette e = _error->palette();
    e.setColor(QPalette::WindowText, s.onSurfaceVariant);
    e.setColor(QPalette::Window, s.surfaceContainerLowest);
    _error->setPalette(e);
    _error->setAutoFillBackground(true);
}

void PdfPagesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resizes also arrive before the document is open, when _fitToWidth() would dereference a null
    // _document.
    if (_fitWidth && ready())
        _fitToWidth();
}

void PdfPagesView::_fitToWidth()
{
    // The widest of the first pages fills the width between the margins.
    const QList<QSizeF>& sizes = _document->pageSizes();
    double widest = 0;
    for (qsizetype i = 0; i < sizes.size() && i < 50; ++i)
        widest = std::max(widest, sizes[i].width());
    const int margin = _canvas->layout().margin();
    const int scrollBar = _canvas->verticalScrollBar()->sizeHint().width();
    // The scroll bar's width is set aside whether or not it shows, so its coming and going cannot
    // change the zoom. Width 400, margin 8 and a 16-pixel bar leave 368; a page 595 points wide at
    // 96 DPI is 793 pixels, giving a factor of about 0.46.
    const int area = width() - 2 * margin - scrollBar;
    if (widest > 0 && area > 0)
        setZoom(area / (widest * PdfPagesCanvas::pixelsPerPoint()));
}

int PdfPagesView::currentPage() const
{
    return _canvas->currentPage() + 1;
}

void PdfPagesView::goToPage(int page)
{
    _canvas->goToPage(page - 1);
}

void PdfPagesView::setZoom(double factor)
{
    _canvas->setZoomFactor(factor);
}

double PdfPagesView::zoom() const
{
    return _canvas->zoomFactor();
}

double PdfPagesView::fitFactor() const
{
    if (!ready())
        return _canvas->zoomFactor();
    const QSizeF points = _document->pageSizes().value(currentPage() - 1);
    // value() gives an invalid size for a page out of range, which is empty too; the zoom then
    // stays as it is.
    if (points.isEmpty())
        return _canvas->zoomFactor();
    const double perPoint = PdfPagesCanvas::pixelsPerPoint();
    const int margin = _canvas->layout().margin();
    const QSize area = _canvas->viewport()->size() - QSize(2 * margin, 2 * margin);
    const double fx = area.width() / (points.width() * perPoint);
    const double fy = area.height() / (points.height() * perPoint);
    // The smaller factor lets both sides fit. An 800 by 600 viewport with margin 8 leaves 784 by
    // 584; a 595 by 842 point page at 96 DPI gives 0.99 across and 0.52 down, so 0.52. The floor
    // also catches a viewport smaller than its margins, where the factors turn negative.
    return std::max(0.05, std::min(fx, fy));
}

} // namespace pellara

#include "moc_pdf_pages_view.cpp"
