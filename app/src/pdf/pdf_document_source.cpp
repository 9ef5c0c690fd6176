/*
 * Opens PDFs on a worker and hands them over to the thread that asked. openPdfDocument gets a
 * device from the file or the bytes, swaps it for a copy with the form fields drawn where there is
 * one, loads it, measures the first pages and moves document and device to the caller's thread.
 * Later, measurePdfPages reads further sizes on the single drawing thread and setMeasured records
 * them. The device has to outlive the loaded document that reads from it, and the shared
 * reference's deleter decides on which thread both are destroyed.
 */
#include "pdf/pdf_document_source.h"

#include "common/pdf_forms.h"
#include "core/path_bytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

// For bytes each call takes a new number, so a caller that needs a stable identity has to keep the
// result. The counter is atomic, so calls from several threads still get different numbers.
QString PdfSource::identity() const
{
    if (!bytes)
        return path;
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

PdfOpenedDocument::~PdfOpenedDocument()
{
    // The document reads from the buffer until it is closed.
    if (_document)
        _document->close();
}

// With 20 pages, 8 of them measured, a slice of 4 from page 8 sets pages 8 to 11 and gives page
// 11's size to 12 to 19. Sizes beyond the last page are dropped. Slices should come in page order,
// because everything after the slice is filled again.
bool PdfOpenedDocument::setMeasured(int first, const QList<QSizeF>& sizes)
{
    bool changed = false;
    const int end = std::min<int>(pageCount(), first + int(sizes.size()));
    for (int i = first; i < end; ++i) {
        if (_pageSizes[i] != sizes[i - first]) {
            _pageSizes[i] = sizes[i - first];
            changed = true;
        }
    }
    _measured = std::max(_measured, end);
    // The pages still to measure take the size of the last one measured.
    if (end > 0 && end < pageCount() && _pageSizes[end] != _pageSizes[end - 1]) {
        // Comparing one page was enough, since the pages not measured yet all share one size.
        std::fill(_pageSizes.begin() + end, _pageSizes.end(), _pageSizes[end - 1]);
        changed = true;
    }
    return changed;
}

namespace {

// The file at `path` for reading, or why not.
std::unique_ptr<QFile> openRegularFile(const QString& path, QPdfDocument::Error* error)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once instead of hanging the
    // worker; the flag is cleared once the file is known to be regular.
    const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ENOENT ? QPdfDocument::Error::FileNotFound : QPdfDocument::Error::Unknown;
        return nullptr;
    }
    struct stat st { };
    // Checks the open descriptor rather than the path, so the file tested is the very one that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QPdfDocument::Error::InvalidFileFormat;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    // From here the QFile owns the descriptor and closes it; until this succeeds, each way out has
    // to close it by hand.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QPdfDocument::Error::Unknown;
        return nullptr;
    }
    return file;
}

std::unique_ptr<QIODevice> bufferOf(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // The buffer keeps its own reference to the implicitly shared data, so it does not depend on
    // the caller's array.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The renderer draws annotations but not form fields: a PDF with a filled-in form is drawn from
// a copy with the fields in its pages' content, any other from `device` as it is.
std::unique_ptr<QIODevice> withFormsDrawn(std::unique_ptr<QIODevice> device, const PdfSource& source)
{
    std::optional<std::string> drawn;
    if (source.bytes)
        drawn = common::pdfWithFormsDrawn(std::string_view(source.bytes->constData(), source.bytes->size()));
    else if (auto* file = qobject_cast<QFile*>(device.get()))
        drawn = common::pdfWithFormsDrawn(file->handle());
    // No result means the device is used as it is. Otherwise the original device is destroyed on
    // return and the copy takes its place.
    if (!drawn)
        return device;
    return bufferOf(QByteArray(drawn->data(), qsizetype(drawn->size())));
}

// Destroys the document on its home thread.
void release(PdfOpenedDocument* opened, QThread* home)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Deletes on the spot when there is no renderer document to send home, when already at home,
    // or when the application object cannot carry the call there: a queued call runs on that
    // object's thread.
    if (!opened->document() || QThread::currentThread() == home || !app || app->thread() != home) {
        delete opened;
        return;
    }
    QMetaObject::invokeMethod(
        app, [opened] { delete opened; }, Qt::QueuedConnection);
}

} // namespace

QFuture<PdfDocumentRef> openPdfDocument(const PdfSource& source)
{
    // Taken before the worker starts, since inside the lambda the current thread is one of the
    // pool's.
    QThread* home = QThread::currentThread();
    return QtConcurrent::run([source, home](QPromise<PdfDocumentRef>& promise) {
        // The deleter goes with every copy of the reference, so whoever drops the last one, on any
        // thread, ends up in release.
        PdfDocumentRef opened(new PdfOpenedDocument, [home](PdfOpenedDocument* d) { release(d, home); });
        auto document = std::make_unique<QPdfDocument>();
        if (source.bytes)
            opened->_device = bufferOf(*source.bytes);
        else
            opened->_device = openRegularFile(source.path, &opened->_error);
        if (opened->_device)
            opened->_device = withFormsDrawn(std::move(opened->_device), source);
        if (opened->_device) {
            document->load(opened->_device.get());
            opened->_error = document->error();
            // A load without an error can still leave nothing to show. Refusing zero pages here
            // also guarantees that the list of sizes has a last element below.
            if (opened->_error == QPdfDocument::Error::None
                && (document->status() != QPdfDocument::Status::Ready || document->pageCount() == 0))
                opened->_error = QPdfDocument::Error::InvalidFileFormat;
        }
        if (opened->_error != QPdfDocument::Error::None) {
            // The document lets go of the device before the device is destroyed. The caller still
            // gets a non-null reference, with the error set and document() null.
            document->close();
            opened->_device.reset();
            promise.addResult(opened);
            return;
        }
        const int count = document->pageCount();
        const int measured = std::min(count, PdfOpenedDocument::measuredAtOpen);
        opened->_pageSizes.reserve(count);
        for (int i = 0; i < measured; ++i)
            opened->_pageSizes.append(document->pagePointSize(i));
        // A file of 20 pages gets 8 sizes of its own and 12 copies of the eighth; one of 3 pages
        // is fully measured.
        opened->_pageSizes.resize(count, opened->_pageSizes.last());
        opened->_measured = measured;
        // An object can only be pushed to another thread from the one it lives on, so the worker
        // does this itself, and before the result is published.
        document->moveToThread(home);
        opened->_device->moveToThread(home);
        opened->_document = std::move(document);
        promise.addResult(opened);
    });
}

QFuture<QList<QSizeF>> measurePdfPages(PdfDocumentRef document, int first, int count)
{
    // The worker holds the document: it outlives a view closed while the pages are measured.
    return QtConcurrent::run(pdfDrawingThread(), [document = std::move(document), first, count] {
        QList<QSizeF> sizes;
        QPdfDocument* pdf = document ? document->document() : nullptr;
        // Near the end the slice gets shorter: 8 pages from 16 in a file of 20 give 4 sizes. A
        // missing document or a start past the end gives an empty list.
        const int end = pdf ? std::min(document->pageCount(), first + count) : first;
        sizes.reserve(std::max(0, end - first));
        for (int i = first; i < end; ++i)
            sizes.append(pdf->pagePointSize(i));
        return sizes;
    });
}

QThreadPool* pdfDrawingThread()
{
    // The pool belongs to the application object and dies with it; the QPointer then turns null,
    // and the next call makes a new pool instead of using a dangling one.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // One thread makes drawings and measurements queue up behind each other.
        pool->setMaxThreadCount(1);
    }
    return pool;
}

} // namespace pellara
