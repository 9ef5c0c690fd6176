#pragma once
// Pages drawn at the size they are shown, and only the part that is shown: a page at 800 %,
// or one of 200,000 points a side, is never drawn whole. One drawing at a time runs on the
// pool, for the region most wanted when the last one ends; regions no longer wanted are never
// drawn. The pictures held stay within a budget of pixels, the least recently wanted dropped
// first.

#include "pdf/pdf_document_source.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>

namespace pellara {

// Part of a page drawn at a size: the page scaled to `pageSize` device pixels, of which the
// rectangle `clip` (in those pixels) is drawn.
struct PdfRegion {
    int page = 0;
    QSize pageSize;
    QRect clip;

    bool operator==(const PdfRegion&) const = default;
};

// Draws the region on the calling thread, on a transparent background.
QImage renderPdfRegion(QPdfDocument& document, const PdfRegion& region);

class PdfRenderQueue : public QObject {
    Q_OBJECT
public:
    struct Picture {
        PdfRegion region;
        QImage image;
        quint64 used = 0;
    };

    explicit PdfRenderQueue(QObject* parent = nullptr);
    ~PdfRenderQueue() override;

    void setDocument(PdfDocumentRef document);
    // Most pixels held (besides what the last wish needs).
    void setBudget(qint64 pixels) { _budget = pixels; }

    // The regions to show now, the most wanted first (held ones too, which keeps them): replaces
    // the earlier wishes and starts drawing the first one not held, unless a drawing is under
    // way. Wished pictures are never dropped.
    void wish(const QList<PdfRegion>& regions);
    // A held picture of `page` at `pageSize` that covers `needed`, if any.
    const Picture* covering(int page, QSize pageSize, const QRect& needed) const;
    // Every held picture of the page, at any size.
    QList<const Picture*> picturesOf(int page) const;

    bool drawing() const { return _inFlight.has_value(); }
    // The region being drawn, if one is.
    const std::optional<PdfRegion>& inFlight() const { return _inFlight; }
    qint64 heldPixels() const;
    // The largest picture ever drawn, in pixels (what a drawing costs at most).
    qint64 largestDrawn() const { return _largest; }

Q_SIGNALS:
    void drawn(const PdfRegion& region);

private:
    void _next();
    void _store(const PdfRegion& region, const QImage& image);

    PdfDocumentRef _document;
    QList<PdfRegion> _wishes;
    std::optional<PdfRegion> _inFlight;
    QList<Picture> _pictures;
    quint64 _clock = 0; // marks use
    qint64 _budget = 8 * 1024 * 1024;
    qint64 _largest = 0;
    quint64 _generation = 0; // a new document drops the drawings of the old one
};

} // namespace pellara
