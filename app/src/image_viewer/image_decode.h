#pragma once
// Decoding an image file off the UI thread at the size it is shown, never whole when it is
// larger: the reader scales while decoding where the format can, and refuses images whose
// decoded form would exceed the reader's allocation limit.

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

namespace pellara {

struct DecodedImage {
    QImage image; // null when the file could not be decoded
    QSize natural; // the image's own size, when the header gave it
    QString error; // the text shown for a failure
};

// `bound`: the most pixels wide and high the result may be (proportions kept; never enlarged).
QFuture<DecodedImage> decodeImage(const QString& path, QSize bound);
DecodedImage decodeImageNow(const QString& path, QSize bound);

} // namespace pellara
