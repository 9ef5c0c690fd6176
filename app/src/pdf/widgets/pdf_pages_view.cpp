#include "pdf/widgets/pdf_pages_view.h"

#include "ui/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QStackedLayout>
#include <algorithm>

namespace pellara {

PdfPagesView::PdfPagesView(const PdfSource& source, Options options, QWidget* parent)
    : QWidget(parent)
    , _handle(std::make_unique<PdfDocumentHandle>(source))
{
    _stack = new QStackedLayout(this);
    _view = new QPdfView(this);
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
        _view->setDocument(&_handle->document());
        connect(_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this](int page) { Q_EMIT pageChanged(page + 1); });
        connect(_view, &QPdfView::zoomFactorChanged, this, [this](qreal f) { Q_EMIT zoomChanged(f); });
    } else {
        _error->setText(_errorText);
        _error->setAccessibleName(_errorText);
        _stack->setCurrentWidget(_error);
    }
    _applyTheme();
    connect(&Theme::instance(), &Theme::changed, this, &PdfPagesView::_applyTheme);
}

PdfPagesView::~PdfPagesView()
{
    // The view lets go of the document before the document goes.
    _view->setDocument(nullptr);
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

bool PdfPagesView::ready() const
{
    return _errorText.isEmpty() && _handle->document().status() == QPdfDocument::Status::Ready
        && _handle->document().pageCount() > 0;
}

int PdfPagesView::currentPage() const
{
    return _view->pageNavigator()->currentPage() + 1;
}

void PdfPagesView::goToPage(int page)
{
    _view->pageNavigator()->jump(page - 1, QPointF(), _view->zoomFactor());
}

void PdfPagesView::setZoom(double factor)
{
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    _view->setZoomFactor(factor);
}

double PdfPagesView::zoom() const
{
    return _view->zoomFactor();
}

double PdfPagesView::fitFactor() const
{
    const QSizeF points = const_cast<PdfPagesView*>(this)->document().pagePointSize(currentPage() - 1);
    if (points.isEmpty())
        return _view->zoomFactor();
    // Qt PDF draws a page of p points as p × (logical DPI / 72) pixels at factor 1.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double perPoint = (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    const QMargins m = _view->documentMargins();
    const QSize area = _view->viewport()->size() - QSize(m.left() + m.right(), m.top() + m.bottom());
    const double fx = area.width() / (points.width() * perPoint);
    const double fy = area.height() / (points.height() * perPoint);
    return std::max(0.05, std::min(fx, fy));
}

} // namespace pellara
