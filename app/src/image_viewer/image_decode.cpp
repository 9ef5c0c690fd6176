/*
 * Takes the picture's size from the reader before decoding, so that a large image is asked for
 * directly at the size that fits the bound; a failure comes back as a null image with a text, and
 * decodeImage runs the same steps on the global thread pool.
 */
#include "image_viewer/image_decode.h"

#include <QImageReader>
#include <QtConcurrent>

namespace pellara {

DecodedImage decodeImageNow(const QString& path, QSize bound)
{
    DecodedImage out;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    out.natural = reader.size();
    // The reader reports the stored size; this flag is set for every quarter turn, where width and
    // height swap.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        out.natural.transpose();
    if (out.natural.isValid() && bound.isValid()
        && (out.natural.width() > bound.width() || out.natural.height() > bound.height())) {
        QSize scaled = out.natural.scaled(bound, Qt::KeepAspectRatio);
        // Keeps a very thin picture from losing a side: 10000x1 within 100x100 would round to
        // 100x0.
        scaled = scaled.expandedTo(QSize(1, 1));
        // Scaling happens before the turn, so the size goes back to the stored orientation:
        // 4000x3000 shown as 3000x4000 fits 1000x1000 as 750x1000 and is set as 1000x750.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    if (!reader.read(&out.image)) {
        out.image = QImage();
        // A format that cannot scale while decoding needs the whole picture in memory first.
        const qint64 wholeBytes = out.natural.isValid() ? qint64(out.natural.width()) * out.natural.height() * 4 : 0;
        // The limit is given in megabytes, and 0 means no limit.
        const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        out.error = limit > 0 && wholeBytes > limit ? QStringLiteral("Imagem grande demais para mostrar.")
                                                    : QStringLiteral("Não foi possível abrir a imagem.");
    }
    return out;
}

QFuture<DecodedImage> decodeImage(const QString& path, QSize bound)
{
    return QtConcurrent::run([path, bound] { return decodeImageNow(path, bound); });
}

} // namespace pellara
