/*
 * Converts between QString and raw file-name bytes without losing bytes that are not UTF-8.
 * Decoding checks each sequence by hand and turns a byte that starts no valid one into a lone low
 * surrogate; encoding finds those surrogates and writes the bytes back.
 */
#include "core/path_bytes.h"

namespace pellara {

QByteArray encodePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        // A low surrogate after a high one is half of a real character and stays in the run; a
        // lone U+DCE9 becomes byte 0xE9.
        if (u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && QChar::isHighSurrogate(path.at(i - 1).unicode()))) {
            out += path.mid(runStart, i - runStart).toUtf8();
            out += char(u - 0xDC00);
            runStart = i + 1;
        }
    }
    out += path.mid(runStart).toUtf8();
    return out;
}

namespace {

// Length of the valid UTF-8 sequence at p (0 when invalid).
int sequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    int n;
    char32_t min;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else
        return 0;
    if (left < n)
        return 0;
    // Keeps the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Rejects overlong forms, such as C0 AF for 0x2F, and encoded surrogates, which would
    // otherwise be confused with escaped bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

QString decodePath(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const int n = sequenceLength(p + i, size - i);
        if (n == 0) {
            // Only one byte is consumed, so a valid sequence starting at the next byte is still
            // found.
            out += QChar(char16_t(0xDC00 + p[i]));
            ++i;
        } else {
            out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), n);
            i += n;
        }
    }
    return out;
}

} // namespace pellara
