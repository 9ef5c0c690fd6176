/*
 * Makes PNG thumbnails of images and PDFs and keeps them in the user's thumbnail cache.
 * thumbnailPng resolves the path, stamps a Source with URI, modification time and size, and looks
 * for a cached picture or failure marker with the same stamp before it draws. renderThumbnail
 * picks the PDF or image route by file kind; encodePng writes the stamp into the result and store
 * puts it on disk. pngTexts reads that stamp back, so the PNG files themselves are the only record
 * of what is current.
 */
#include "services/thumbnails.h"

#include "common/pdf_forms.h"
#include "core/path_bytes.h"
#include "services/exact_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryFile>
#include <QUrl>

namespace host {

namespace {

const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");
const QString sizeKey = QStringLiteral("Thumb::Size");

QString thumbnailsRoot()
{
    // A relative or unset XDG_CACHE_HOME is passed over in favour of ~/.cache.
    const QString cache = QFile::decodeName(qgetenv("XDG_CACHE_HOME"));
    return (QDir::isAbsolutePath(cache) ? QDir::cleanPath(cache) : QDir::homePath() + QStringLiteral("/.cache"))
        + QStringLiteral("/thumbnails");
}

QString failFolder()
{
    return thumbnailsRoot() + QStringLiteral("/fail/pellara-explorer");
}

// The file URI of the exact bytes of the name.
QString uriOf(const QString& absolutePath)
{
    const QByteArray bytes = pellara::encodePath(absolutePath);
    // The name is decoded again from its bytes to see whether it survives. A byte E9 that is not
    // valid UTF-8 is held as U+DCE9, comes back as U+FFFD, and so takes this branch and is written
    // as %E9.
    if (QString::fromUtf8(bytes) != absolutePath) // not UTF-8: the raw bytes, percent-encoded
        return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
    return QString::fromLatin1(QUrl::fromLocalFile(absolutePath).toEncoded());
}

QString md5Name(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

struct Source {
    QString path; // absolute, links resolved
    QString uri;
    QString mtime; // whole seconds since the epoch
    QString size;
};

// True when the PNG at `file` was made for this very version of the source.
bool isCurrent(const QString& file, const Source& source)
{
    // A missing or unreadable PNG gives an empty map, whose URI cannot match, so it counts as out
    // of date.
    const QMap<QString, QString> texts = pngTexts(file);
    if (texts.value(uriKey) != source.uri || texts.value(mtimeKey) != source.mtime)
        return false;
    const QString size = texts.value(sizeKey);
    // The size is optional, so a thumbnail that carries only URI and time is still accepted.
    return size.isEmpty() || size == source.size;
}

QByteArray encodePng(QImage image, const Source& source)
{
    image.setText(uriKey, source.uri);
    image.setText(mtimeKey, source.mtime);
    image.setText(sizeKey, source.size);
    image.setText(QStringLiteral("Software"), QStringLiteral("Pellara Explorer"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return png;
}

// Writes `bytes` as `file` through a private temporary file renamed into place.
void store(const QString& file, const QByteArray& bytes)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The temporary file lies in the target folder so that the rename stays within one file
    // system.
    QTemporaryFile temp(folder + QStringLiteral("/.pellara-XXXXXX.png")); // created 0600
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return;
    // Qt's rename does not replace an existing file, so the old one has to go first.
    QFile::remove(file);
    if (temp.rename(file))
        temp.setAutoRemove(false);
}

QImage onWhite(const QImage& image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

QImage renderPdf(QIODevice* source, int edge)
{
    QPdfDocument document;
    document.load(source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty())
        return {};
    // A page of 595 × 842 points with edge 256 is scaled by 256/842 to 181 × 256. Small pages are
    // enlarged too, and a very narrow one keeps at least one pixel.
    const QSize size = points.scaled(edge, edge, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QImage page = document.render(0, size, options);
    // Unpainted parts of a page can be transparent, so the page is laid on white.
    return page.isNull() ? QImage() : onWhite(page);
}

QImage renderImage(QIODevice* source, int edge, bool reducedDecode)
{
    QImageReader reader(source);
    // Applies the orientation stored in the picture, such as a camera's rotation, when it is read.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize full = reader.size();
    const bool vector = reader.format() == "svg" || reader.format() == "svgz";
    // Vector pictures are scaled up or down to the edge; others only down, so a 100 × 80 photo
    // keeps its size.
    if (full.isValid() && (vector || full.width() > edge || full.height() > edge)) {
        // 4000 × 3000 with edge 256 becomes 256 × 192. For 4000 × 10 the height rounds down to 0
        // and is raised to 1.
        const QSize scaled = full.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // Here the reader scales as part of decoding; otherwise the full picture is decoded and
        // then smoothly reduced.
        if (reducedDecode || vector) {
            reader.setScaledSize(scaled);
            return reader.read();
        }
        const QImage image = reader.read();
        return image.isNull() ? image : image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return reader.read();
}

} // namespace

QMap<QString, QString> pngTexts(const QString& file)
{
    QMap<QString, QString> texts;
    QFile png(file);
    if (!png.open(QIODevice::ReadOnly) || png.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return texts;
    for (;;) {
        const QByteArray header = png.read(8);
        if (header.size() != 8)
            break;
        // The length is big-endian: bytes 00 00 01 02 give 258. The uchar casts keep bytes from 80
        // up from being sign-extended.
        const quint32 length = (quint32(uchar(header[0])) << 24) | (quint32(uchar(header[1])) << 16)
            | (quint32(uchar(header[2])) << 8) | quint32(uchar(header[3]));
        const QByteArray type = header.mid(4, 4);
        // Only text ahead of the pixel data is read, which spares reading the picture. The 1 MiB
        // limit bounds what a corrupt length can make this allocate.
        if (type == "IDAT" || type == "IEND" || length > (1u << 20))
            break;
        const QByteArray data = png.read(length);
        png.read(4); // CRC
        if (data.size() != qsizetype(length))
            break;
        const qsizetype nul = data.indexOf('\0');
        // A chunk with no zero byte, or one that starts with it, has no key and is skipped.
        if (nul <= 0)
            continue;
        const QString key = QString::fromLatin1(data.left(nul));
        if (type == "tEXt") {
            texts.insert(key, QString::fromLatin1(data.mid(nul + 1)));
        } else if (type == "iTXt" && data.size() > nul + 2 && data[nul + 1] == '\0') {
            // Uncompressed international text: flag, method, language\0, translated key\0, text.
            const qsizetype language = data.indexOf('\0', nul + 3);
            // For the key “Thumb::URI” the zero is at 10, the flag at 11 and the method at 12.
            // With empty language and translated key, their zeros are at 13 and 14, and the text
            // starts at 15.
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated >= 0)
                texts.insert(key, QString::fromUtf8(data.mid(translated + 1)));
        }
    }
    return texts;
}

QString thumbnailCacheFolder()
{
    return thumbnailsRoot() + QStringLiteral("/large");
}

QString thumbnailCacheFile(const QString& path)
{
    const QString absolute = canonicalPath(path);
    // Links are resolved first, so a link and its target share one cache file. A path that cannot
    // be resolved is hashed as given.
    return thumbnailCacheFolder() + QLatin1Char('/') + md5Name(uriOf(absolute.isEmpty() ? path : absolute));
}

QImage renderThumbnail(const QString& path, int edge, bool reducedDecode)
{
    const std::unique_ptr<QFile> file = openExact(path);
    if (!file->isOpen())
        return {};
    const QMimeType mime = mimeTypeOf(path, file.get());
    if (mime.inherits(QStringLiteral("application/pdf"))) {
        // A filled-in form is drawn from a copy with its fields in the page.
        if (const std::optional<std::string> drawn = common::pdfWithFormsDrawn(file->handle())) {
            // `bytes` must outlive the buffer that reads from it; renderPdf finishes before either
            // goes away.
            QByteArray bytes(drawn->data(), qsizetype(drawn->size()));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            return renderPdf(&buffer, edge);
        }
        return renderPdf(file.get(), edge);
    }
    return renderImage(file.get(), edge, reducedDecode);
}

QByteArray thumbnailPng(const QString& path)
{
    if (path.isEmpty())
        return {};
    Source source;
    source.path = canonicalPath(path);
    const std::optional<struct stat> st = source.path.isEmpty() ? std::nullopt : statPath(source.path);
    if (!st || !S_ISREG(st->st_mode))
        return {};
    // Pictures inside the cache itself are never thumbnailed.
    if (source.path.startsWith(QDir(thumbnailsRoot()).canonicalPath() + QLatin1Char('/'))
        && QDir(thumbnailsRoot()).exists())
        return {};
    source.uri = uriOf(source.path);
    // The stamp is taken before drawing. If the file changes meanwhile, the picture carries the
    // old time and a later call draws it again.
    source.mtime = QString::number(qint64(st->st_mtim.tv_sec));
    source.size = QString::number(qint64(st->st_size));
    const QString name = md5Name(source.uri);
    const QString cached = thumbnailCacheFolder() + QLatin1Char('/') + name;
    const QString failed = failFolder() + QLatin1Char('/') + name;

    // If a current picture cannot be opened after all, the code goes on and draws it anew.
    if (isCurrent(cached, source)) {
        QFile file(cached);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    // A marker with the same stamp means this version already failed; it is tried again only once
    // its time or size changes.
    if (isCurrent(failed, source))
        return {};

    const QImage image = renderThumbnail(source.path);
    if (image.isNull()) {
        // The marker's single pixel means nothing; only its text entries are read.
        QImage marker(1, 1, QImage::Format_ARGB32);
        marker.fill(Qt::transparent);
        store(failed, encodePng(marker, source));
        return {};
    }
    const QByteArray png = encodePng(image, source);
    // A picture that could not be encoded is not stored. A failed store is not reported, and the
    // caller still gets the PNG.
    if (!png.isEmpty())
        store(cached, png);
    return png;
}

} // namespace host
