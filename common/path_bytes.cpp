/*
 * Converts file names between bytes and UTF-16 without losing bytes that are not valid UTF-8.
 * Decoding tests one sequence at a time and turns a rejected byte into a lone low surrogate;
 * encoding recognises that surrogate and writes the byte back. The two directions must agree on
 * the U+DC80..U+DCFF range for the round trip to hold.
 */
#include "common/path_bytes.h"

namespace common {

namespace {

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at p (0 when invalid); its code point in `cp`.
int sequenceLength(const unsigned char* p, size_t left, char32_t& cp)
{
    // Needs at least one byte at p; the decoding loop ensures it.
    const unsigned char c = p[0];
    int n;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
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
    if (left < size_t(n))
        return 0;
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F leaves 2;
    // the next bytes make it 0x82, then 0x20AC.
    cp = c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Refuses overlong forms (C0 80 gives 0, below 0x80) and encoded surrogates. Accepting ED B2
    // 80 as U+DC80 would make it indistinguishable from the escape for byte 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string encodePath(std::u16string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t u = path[i];
        // Pairs are tested before escapes, since the low half of a real pair can lie in
        // U+DC80..U+DCFF, as in D83D DC80.
        if (isHigh(u) && i + 1 < path.size() && isLow(path[i + 1])) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(path[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00);
        } else if (isHigh(u) || isLow(u)) {
            appendUtf8(out, 0xFFFD); // a lone surrogate that stands for no byte
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::u16string decodePath(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = sequenceLength(p + i, bytes.size() - i, cp);
        if (n == 0) {
            // Consumes one byte and tries again at the next, so E9 61 becomes U+DCE9 followed by
            // "a".
            out += char16_t(0xDC00 + p[i]);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its low ten bits DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += n;
    }
    return out;
}

} // namespace common
