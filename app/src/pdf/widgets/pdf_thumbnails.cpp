/*
 * Lists a document's pages as small pictures that are rendered on demand. Painting an item makes
 * the delegate call the model's picture(), which returns a kept image or asks the renderer for
 * one; when it arrives, _rendered() stores it and emits dataChanged, and the item is painted
 * again. Nothing is requested until start() has been called, and start() and setDocument() work in
 * either order, as both cause a repaint. Rows count from 0, while the current page and the page
 * handed to the click callback count from 1.
 */
#include "pdf/widgets/pdf_thumbnails.h"

#include "pdf/pdf_reader_state.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace pellara {

namespace {

// The list takes 155 of these pixels and the reader's separator the last one.
constexpr int columnWidth = 156;

// Paints one item and, through the model, triggers its rendering. It keeps a reference to the
// model; the list view is the parent of both.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(PdfThumbnailModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , _model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { columnWidth - 1, pdfThumbnailItemHeight };
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& s = Theme::instance().scheme();
        const int page = index.row() + 1;
        const bool current = page == _model.currentPage();
        const QRect item = option.rect;
        // 16 left and right, 8 on top; the number under the page.
        const QRect frame(item.left() + 16, item.top() + 8, item.width() - 32, item.height() - 8 - 24);
        // An item of 155 by 196 gives a frame of 123 by 164 and a picture area of 117 by 158, so
        // the outline does not cover the page.
        const QRect inner = frame.adjusted(3, 3, -3, -3);
        // The size is asked for in device pixels: at a ratio of 2 the area of 117 by 158 becomes
        // 234 by 316, which keeps the picture sharp.
        const QImage image = _model.picture(index.row(), inner.size() * p->device()->devicePixelRatioF());
        // The view uses one painter for its items, so pen, font and hints must be put back for the
        // next one.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (!image.isNull()) {
            QSizeF shown = QSizeF(image.size()) / image.devicePixelRatioF();
            // Scaling to the area, whatever the image's own size, lets an older picture drawn for
            // another page size stand in without overflowing.
            shown.scale(QSizeF(inner.size()), Qt::KeepAspectRatio);
            QRectF target(QPointF(), shown);
            target.moveCenter(QRectF(inner).center());
            p->fillRect(target, Qt::white); // pages are drawn on a transparent background
            p->drawImage(target, image);
        } else {
            // A plain block marks the place until the picture arrives.
            p->fillRect(inner.adjusted(14, 4, -14, -4), s.surfaceContainerHigh);
        }
        p->setPen(QPen(current ? s.primary : QColor(Qt::transparent), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 6, 6);
        QFont f = option.font;
        f.setPixelSize(11);
        p->setFont(f);
        p->setPen(current ? s.primary : s.onSurfaceVariant);
        p->drawText(QRect(item.left(), frame.bottom() + 4, item.width(), 18), Qt::AlignCenter, QString::number(page));
        p->restore();
    }

private:
    PdfThumbnailModel& _model;
};

} // namespace

PdfThumbnailModel::PdfThumbnailModel(QObject* parent)
    : QAbstractListModel(parent)
    , _renderer(new QPdfPageRenderer(this))
{
    _renderer->setRenderMode(QPdfPageRenderer::RenderMode::MultiThreaded);
    connect(_renderer, &QPdfPageRenderer::pageRendered, this,
        [this](int page, QSize, const QImage& image, QPdfDocumentRenderOptions, quint64) { _rendered(page, image); });
}

void PdfThumbnailModel::setDocument(PdfDocumentRef document)
{
    beginResetModel();
    // The renderer holds a bare pointer, so it is switched before the assignment below can release
    // the last reference to the old document.
    _renderer->setDocument(document ? document->document() : nullptr);
    _document = std::move(document);
    _count = _document ? _document->pageCount() : 0;
    _images.clear();
    _order.clear();
    // With its entry gone, a late picture from before the reset is dropped by _rendered().
    _pending.clear();
    endResetModel();
}

void PdfThumbnailModel::setCurrentPage(int page)
{
    if (page == _current)
        return;
    const int old = _current;
    _current = page;
    // Only the two rows whose marking changes are repainted. The range checks cover the time
    // before a document is set, when the count is 0 and the page is merely remembered.
    if (old >= 1 && old <= _count)
        Q_EMIT dataChanged(index(old - 1), index(old - 1));
    if (page >= 1 && page <= _count)
        Q_EMIT dataChanged(index(page - 1), index(page - 1));
}

void PdfThumbnailModel::start()
{
    if (_started)
        return;
    _started = true;
    // Reporting every row as changed repaints the visible items, and it is those paints that
    // request pictures.
    if (_count > 0)
        Q_EMIT dataChanged(index(0), index(_count - 1));
}

QImage PdfThumbnailModel::picture(int row, QSize size) const
{
    const QSizeF points = _document ? _document->pageSizes().value(row) : QSizeF();
    const auto it = _images.constFind(row);
    if (it != _images.constEnd()) {
        // Moving the row to the end marks it as just used, so eviction takes the pages that have
        // gone longest without being painted.
        _order.removeOne(row);
        _order.append(row);
        if (it->points == points)
            return it->image;
    }
    // A row already pending is not asked for again, however often it is painted. If its page size
    // changes meanwhile, the arriving picture no longer matches, and the repaint it causes makes
    // the new request.
    if (_started && _document && !_pending.contains(row) && size.isValid()) {
        // The render takes the page's proportions: 595 by 842 points in an area of 117 by 158
        // become 112 by 158. An unknown page size falls back to the whole area.
        QSize target = points.isEmpty() ? size : points.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
        _pending.insert(row, points);
        ++_requests;
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        // A very long or very wide page can round to 0 on one side, hence the minimum of one
        // pixel.
        _renderer->requestPage(row, target.expandedTo(QSize(1, 1)), options);
    }
    return it != _images.constEnd() ? it->image : QImage();
}

void PdfThumbnailModel::pageSizesChanged()
{
    // Kept pictures are not thrown away: the repaint compares each visible one's page size with
    // the present one and requests only those that differ.
    if (_count > 0)
        Q_EMIT dataChanged(index(0), index(_count - 1));
}

void PdfThumbnailModel::_rendered(int page, const QImage& image)
{
    const auto asked = _pending.constFind(page);
    if (asked == _pending.constEnd())
        return; // asked for before a reset
    // Copied before the erase, which invalidates the iterator. It is the size at the time of the
    // request, not the present one, so picture() can tell an outdated image.
    const QSizeF points = *asked;
    _pending.erase(asked);
    // _order holds each kept page once, so a picture that replaces an older one adds no second
    // entry.
    if (!_images.contains(page))
        _order.append(page);
    // A null image is kept as well: the item then stays a plain block and is not requested again
    // at each paint.
    _images.insert(page, { image, points });
    // With 120 kept, the 121st picture pushes out the least recently painted page, which is
    // rendered again when it next comes into view.
    while (_order.size() > keep)
        _images.remove(_order.takeFirst());
    Q_EMIT dataChanged(index(page), index(page));
}

int PdfThumbnailModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : _count;
}

QVariant PdfThumbnailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The delegate paints the number itself; this text serves screen readers and other users of
    // the model.
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return QStringLiteral("Página %1").arg(index.row() + 1);
    return {};
}

PdfThumbnails::PdfThumbnails(std::function<void(int)> go, QWidget* parent)
    : QListView(parent)
    , _model(new PdfThumbnailModel(this))
    , _go(std::move(go))
{
    setAccessibleName(QStringLiteral("Miniaturas das páginas"));
    setModel(_model);
    setItemDelegate(new ThumbnailDelegate(*_model, this));
    // With equal heights the view need not ask for the size of each row, which matters in long
    // documents.
    setUniformItemSizes(true);
    setFixedWidth(columnWidth - 1); // the reader draws the 1-point rule beside it
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // scrolled by the wheel and by page changes
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    const auto goTo = [this](const QModelIndex& index) {
        if (_go)
            _go(index.row() + 1);
    };
    connect(this, &QListView::clicked, this, goTo);
    connect(this, &QListView::activated, this, goTo); // Return from the keyboard
    connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

void PdfThumbnails::setDocument(PdfDocumentRef document)
{
    _model->setDocument(std::move(document));
}

void PdfThumbnails::setCurrentPage(int page)
{
    _model->setCurrentPage(page);
    QScrollBar* bar = verticalScrollBar();
    // No value comes back when the list can stay where it is, so a page change does not always
    // move it.
    if (const auto top = pdfThumbnailScroll(page, bar->value(), viewport()->height(), bar->maximum()))
        bar->setValue(*top);
}

void PdfThumbnails::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class opens its own on the same
        // viewport; two cannot be active on one widget.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Theme::instance().scheme().surface);
    }
    QListView::paintEvent(event);
}

} // namespace pellara

#include "moc_pdf_thumbnails.cpp"
