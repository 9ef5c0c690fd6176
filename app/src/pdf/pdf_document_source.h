#pragma once
// Where a PDF comes from (a file, or its bytes in memory), the texts for what the renderer
// could not open, and the document opened on a worker with every page measured there, so
// that the UI thread never waits for the renderer: a file of 100,000 pages takes a moment to
// measure, and the renderer runs one call at a time for the whole process.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPdfDocument>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;
class QThread;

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
    ~PdfOpenedDocument();

    QPdfDocument* document() const { return _document.get(); }
    QPdfDocument::Error error() const { return _error; }
    const QList<QSizeF>& pageSizes() const { return _pageSizes; }
    int pageCount() const { return int(_pageSizes.size()); }

private:
    friend QFuture<std::shared_ptr<PdfOpenedDocument>> openPdfDocument(const PdfSource& source);
    PdfOpenedDocument() = default;

    std::unique_ptr<QIODevice> _device;
    std::unique_ptr<QPdfDocument> _document;
    QPdfDocument::Error _error = QPdfDocument::Error::None;
    QList<QSizeF> _pageSizes;
    QThread* _home = nullptr;
};

using PdfDocumentRef = std::shared_ptr<PdfOpenedDocument>;

// Opens and measures the document on the pool. The file is opened by its exact name (bytes
// that are not UTF-8 included) and must be a regular file: a pipe named .pdf would block.
// Cancelling the future stops the measuring; a document with no pages counts as unreadable.
QFuture<PdfDocumentRef> openPdfDocument(const PdfSource& source);

} // namespace pellara
