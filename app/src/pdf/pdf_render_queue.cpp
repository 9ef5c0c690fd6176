#include "pdf/pdf_render_queue.h"

#include "core/async.h"

#include <QtConcurrent>
#include <algorithm>

namespace pellara {

QImage renderPdfRegion(QPdfDocument& document, const PdfRegion& region)
{
    const QRect whole(QPoint(0, 0), region.pageSize);
    const QRect clip = region.clip.intersected(whole);
    if (clip.isEmpty())
        return {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    if (clip == whole)
        return document.render(region.page, region.pageSize, options);
    // Qt PDF 6.4 scales a clipped drawing by (width − 1) / width and (height − 1) / height of
    // the clip (it takes QRect::right() and bottom() for the far edges), which far into a large
    // page moves the picture by whole screens: the page size given makes up for it. A clip one
    // pixel wide or high would scale by zero; it is drawn two wide.
    const QRect drawn(clip.topLeft(), clip.size().expandedTo(QSize(2, 2)));
    const auto widened
        = [](int size, int clipSize) { return int(std::llround(double(size) * clipSize / (clipSize - 1))); };
    options.setScaledSize(
        QSize(widened(region.pageSize.width(), drawn.width()), widened(region.pageSize.height(), drawn.height())));
    options.setScaledClipRect(drawn);
    QImage image = document.render(region.page, drawn.size(), options);
    return drawn.size() == clip.size() || image.isNull() ? image : image.copy(QRect(QPoint(0, 0), clip.size()));
}

PdfRenderQueue::PdfRenderQueue(QObject* parent)
    : QObject(parent)
{
}

PdfRenderQueue::~PdfRenderQueue() = default;

void PdfRenderQueue::setDocument(PdfDocumentRef document)
{
    _document = std::move(document);
    ++_generation;
    _pictures.clear();
    _wishes.clear();
    _inFlight.reset();
}

void PdfRenderQueue::wish(const QList<PdfRegion>& regions)
{
    _wishes = regions;
    ++_clock;
    for (Picture& p : _pictures) {
        if (_wishes.contains(p.region))
            p.used = _clock;
    }
    _next();
}

const PdfRenderQueue::Picture* PdfRenderQueue::covering(int page, QSize pageSize, const QRect& needed) const
{
    for (const Picture& p : _pictures) {
        if (p.region.page == page && p.region.pageSize == pageSize && p.region.clip.contains(needed))
            return &p;
    }
    return nullptr;
}

QList<const PdfRenderQueue::Picture*> PdfRenderQueue::picturesOf(int page) const
{
    QList<const Picture*> found;
    for (const Picture& p : _pictures) {
        if (p.region.page == page)
            found.append(&p);
    }
    return found;
}

qint64 PdfRenderQueue::heldPixels() const
{
    qint64 total = 0;
    for (const Picture& p : _pictures)
        total += qint64(p.image.width()) * p.image.height();
    return total;
}

void PdfRenderQueue::_next()
{
    if (_inFlight || !_document || !_document->document())
        return;
    const auto held = [this](const PdfRegion& r) {
        return std::any_of(_pictures.begin(), _pictures.end(), [&](const Picture& p) { return p.region == r; });
    };
    const auto it = std::find_if(_wishes.begin(), _wishes.end(), [&](const PdfRegion& r) { return !held(r); });
    if (it == _wishes.end())
        return;
    const PdfRegion region = *it;
    _inFlight = region;
    const quint64 generation = _generation;
    // The worker holds the document: it outlives a view closed while the page is drawn.
    whenFinished(QtConcurrent::run(pdfDrawingThread(),
                     [document = _document, region] { return renderPdfRegion(*document->document(), region); }),
        this, [this, region, generation](const QFuture<QImage>& done) {
            if (generation != _generation)
                return;
            _inFlight.reset();
            if (done.resultCount() > 0)
                _store(region, done.result());
            _next();
        });
}

void PdfRenderQueue::_store(const PdfRegion& region, const QImage& image)
{
    _largest = std::max(_largest, qint64(image.width()) * image.height());
    _pictures.append({ region, image, ++_clock });
    // The least recently wanted go first, never one wished now.
    qint64 held = heldPixels();
    while (held > _budget) {
        auto victim = _pictures.end();
        for (auto it = _pictures.begin(); it != _pictures.end(); ++it) {
            if (!_wishes.contains(it->region) && (victim == _pictures.end() || it->used < victim->used))
                victim = it;
        }
        if (victim == _pictures.end())
            break;
        held -= qint64(victim->image.width()) * victim->image.height();
        _pictures.erase(victim);
    }
    Q_EMIT drawn(region);
}

} // namespace pellara
