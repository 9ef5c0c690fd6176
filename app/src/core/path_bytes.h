#pragma once
// File names are bytes; App keeps them in QString. Bytes that are not valid UTF-8 travel as
// the lone surrogates U+DC80..U+DCFF (one per byte), the form the engine writes in JSON,
// so such names survive the round trip App → engine → App.

#include <QByteArray>
#include <QString>

namespace pellara {

// UTF-8, with each U+DC80..U+DCFF written back as the byte it stands for.
QByteArray encodePath(const QString& path);
// UTF-8 decoding with each byte of an invalid sequence mapped to U+DC00 + byte.
QString decodePath(const QByteArray& bytes);

} // namespace pellara
