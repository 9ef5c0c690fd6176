#pragma once
// Where a PDF comes from (a file, or its bytes in memory), the texts for what the renderer
// could not open, and the document opened on a worker, so that the UI thread never waits for
// the renderer. Opening measures only the first pages: measuring costs some 50 µs a page (a
// file of 100,000 pages takes seconds), and the renderer runs one call at a time for the whole
// process, so the rest is measured in slices on the drawing thread once the first page is
// drawn, between drawings.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPdfDocument>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;
class QThreadPool;

namespace pellara {

struct PdfSource {
    QString title; // the file's name
    std::optional<QByteArray> bytes; // used when given
    QString path;

    bool fromBytes() const { return bytes.has_value(); }
    // "title#n" for bytes (n numbers each buffer given to a reader), else the path.
    QString identity() const;
};

// The message shown in place of pages the renderer cannot open; empty for no error.
QString describePdfError(QPdfDocument::Error error);

// An opened document: the renderer's document (null when it could not be opened) with the
// file or buffer it reads, and every page's size in points. It lives on the
// thread that asked for it and is destroyed there, whichever thread lets go of it last (a
// drawing in flight may hold it after its view is gone).
class PdfOpenedDocument {
public:
    // Pages measured when the document opens.
    static constexpr int measuredAtOpen = 8;

    ~PdfOpenedDocument();

    QPdfDocument* document() const { return _document.get(); }
    QPdfDocument::Error error() const { return _error; }
    // Every page's size in points: pages not measured yet take the size of the last one that is.
    const QList<QSizeF>& pageSizes() const { return _pageSizes; }
    int pageCount() const { return int(_pageSizes.size()); }
    // Pages 0 … measuredPages() − 1 carry their own sizes.
    int measuredPages() const { return _measured; }
    // Records the sizes of the pages from `first` on (from measurePdfPages), on the document's
    // thread. True when a page's size differs from the one it was given until now.
    bool setMeasured(int first, const QList<QSizeF>& sizes);

private:
    friend QFuture<std::shared_ptr<PdfOpenedDocument>> openPdfDocument(const PdfSource& source);
    PdfOpenedDocument() = default;

    std::unique_ptr<QIODevice> _device;
    std::unique_ptr<QPdfDocument> _document;
    QPdfDocument::Error _error = QPdfDocument::Error::None;
    QList<QSizeF> _pageSizes;
    int _measured = 0;
};

using PdfDocumentRef = std::shared_ptr<PdfOpenedDocument>;

// Opens the document on the pool and measures its first pages. The file is opened by its exact
// name (bytes that are not UTF-8 included) and must be a regular file: a pipe named .pdf would
// block. A document with no pages counts as unreadable.
QFuture<PdfDocumentRef> openPdfDocument(const PdfSource& source);

// The sizes in points of `count` pages from `first` (fewer at the end), measured on the drawing
// thread.
QFuture<QList<QSizeF>> measurePdfPages(PdfDocumentRef document, int first, int count);

// The one thread that draws and measures pages for every view: the renderer runs one call at a
// time anyway, and the pictures are all made in one thread's heap, which keeps their memory
// from scattering over the pool's threads.
QThreadPool* pdfDrawingThread();

} // namespace pellara
