#pragma once
// Where a PDF comes from (a file, or its bytes in memory) and the texts for what the
// renderer could not open.

#include <QByteArray>
#include <QPdfDocument>
#include <QString>
#include <memory>
#include <optional>

class QBuffer;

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

// A document opened from a source; the buffer of in-memory bytes lives beside it.
class PdfDocumentHandle {
public:
    explicit PdfDocumentHandle(const PdfSource& source);
    ~PdfDocumentHandle();

    QPdfDocument& document() { return *_document; }
    QPdfDocument::Error error() const { return _error; }
    const QString& identity() const { return _identity; }

private:
    std::unique_ptr<QPdfDocument> _document;
    std::unique_ptr<QBuffer> _buffer;
    QPdfDocument::Error _error = QPdfDocument::Error::None;
    QString _identity;
};

} // namespace pellara
