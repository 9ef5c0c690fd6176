#include "pdf/pdf_document_source.h"

#include "core/path_bytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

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

namespace {

// The file at `path` for reading, or why not.
std::unique_ptr<QFile> openRegularFile(const QString& path, QPdfDocument::Error* error)
{
    const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ENOENT ? QPdfDocument::Error::FileNotFound : QPdfDocument::Error::Unknown;
        return nullptr;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QPdfDocument::Error::InvalidFileFormat;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QPdfDocument::Error::Unknown;
        return nullptr;
    }
    return file;
}

// Destroys the document on its home thread.
void release(PdfOpenedDocument* opened, QThread* home)
{
    QCoreApplication* app = QCoreApplication::instance();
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
    QThread* home = QThread::currentThread();
    return QtConcurrent::run([source, home](QPromise<PdfDocumentRef>& promise) {
        PdfDocumentRef opened(new PdfOpenedDocument, [home](PdfOpenedDocument* d) { release(d, home); });
        opened->_home = home;
        auto document = std::make_unique<QPdfDocument>();
        if (source.bytes) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(*source.bytes);
            buffer->open(QIODevice::ReadOnly);
            opened->_device = std::move(buffer);
        } else {
            opened->_device = openRegularFile(source.path, &opened->_error);
        }
        if (opened->_device) {
            document->load(opened->_device.get());
            opened->_error = document->error();
            if (opened->_error == QPdfDocument::Error::None
                && (document->status() != QPdfDocument::Status::Ready || document->pageCount() == 0))
                opened->_error = QPdfDocument::Error::InvalidFileFormat;
        }
        if (opened->_error != QPdfDocument::Error::None) {
            document->close();
            opened->_device.reset();
            promise.addResult(opened);
            return;
        }
        const int count = document->pageCount();
        opened->_pageSizes.reserve(count);
        for (int i = 0; i < count; ++i) {
            if (i % 1024 == 0 && promise.isCanceled()) {
                document->close();
                return;
            }
            opened->_pageSizes.append(document->pagePointSize(i));
        }
        document->moveToThread(home);
        opened->_device->moveToThread(home);
        opened->_document = std::move(document);
        promise.addResult(opened);
    });
}

} // namespace pellara
