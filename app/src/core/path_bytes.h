#pragma once
// Qt faces of common/path_bytes.h: file names as bytes and as QString, byte-exact both ways
// (bytes that are not UTF-8 travel as U+DC80..U+DCFF). Inline, so the host's channel ends
// use the very same conversion as App without linking it.

#include "common/path_bytes.h"

#include <QByteArray>
#include <QString>

namespace pellara {

// UTF-8, with each U+DC80..U+DCFF written back as the byte it stands for.
inline QByteArray encodePath(const QString& path)
{
    return QByteArray::fromStdString(
        common::encodePath(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()), path.size())));
}

// UTF-8 decoding with each byte of an invalid sequence mapped to U+DC00 + byte.
inline QString decodePath(const QByteArray& bytes)
{
    const std::u16string text = common::decodePath(std::string_view(bytes.constData(), bytes.size()));
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace pellara
