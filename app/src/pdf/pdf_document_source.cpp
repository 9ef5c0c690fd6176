/*
 * Opens a PDF from a path or from bytes in memory, and words the renderer's errors for the user.
 * The handle loads in its constructor and keeps the resulting error, so callers check error()
 * before using the document.
 */
#include "pdf/pdf_document_source.h"

#include <QBuffer>
#include <atomic>

namespace pellara {

QString PdfSource::identity() const
{
    if (!bytes)
        return path;
    // Each call for bytes takes a new number, so asking twice gives "title#1" then "title#2"; the
    // handle therefore asks once and stores the answer.
    static std::atomic<quint64> next { 0 };
    return title + QLatin1Char('#') + QString::number(++next);
}

QString describePdfError(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return {};
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("Arquivo não encontrado.");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("Não foi possível abrir o PDF: o arquivo está danificado ou não é um PDF.");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("Este PDF é protegido por senha.");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("Este PDF usa uma proteção que não é suportada.");
    case QPdfDocument::Error::DataNotYetAvailable:
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("Não foi possível abrir o PDF.");
}

PdfDocumentHandle::PdfDocumentHandle(const PdfSource& source)
    : _document(std::make_unique<QPdfDocument>())
    , _identity(source.identity())
{
    if (source.bytes) {
        _buffer = std::make_unique<QBuffer>();
        _buffer->setData(*source.bytes);
        _buffer->open(QIODevice::ReadOnly);
        _document->load(_buffer.get());
        // Loading from a device returns nothing, unlike loading from a path, so the error is read
        // from the document.
        _error = _document->error();
    } else {
        _error = _document->load(source.path);
    }
    // An empty document (zero pages) has nothing to draw: it counts as unreadable.
    if (_error == QPdfDocument::Error::None && _document->status() == QPdfDocument::Status::Ready
        && _document->pageCount() == 0)
        _error = QPdfDocument::Error::InvalidFileFormat;
}

// _buffer is declared after _document and so is destroyed first, which is why the document is
// closed here.
PdfDocumentHandle::~PdfDocumentHandle()
{
    // The document reads from the buffer until it is closed.
    _document->close();
}

} // namespace pellara
