#include "preview/csv.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellara {

namespace {

QChar chooseDelimiter(const QString& text)
{
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(text).left(feed < 0 ? text.size() : feed);
    const qsizetype commas = firstLine.count(QLatin1Char(','));
    const qsizetype semicolons = firstLine.count(QLatin1Char(';'));
    const qsizetype tabs = firstLine.count(QLatin1Char('\t'));
    QChar delimiter = QLatin1Char(',');
    qsizetype best = commas;
    if (semicolons > best) {
        delimiter = QLatin1Char(';');
        best = semicolons;
    }
    if (tabs > best)
        delimiter = QLatin1Char('\t');
    return delimiter;
}

// Index of the first of a, b or c in s[from, size), or size. Eight characters at a time
// where SSE2 is there (every x86-64), one at a time elsewhere and for the tail.
qsizetype findAny(const char16_t* s, qsizetype from, qsizetype size, char16_t a, char16_t b, char16_t c)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i hit
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)), _mm_cmpeq_epi16(v, vc));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    }
#endif
    for (; i < size; ++i)
        if (s[i] == a || s[i] == b || s[i] == c)
            return i;
    return size;
}

// The field being read: while its characters form one stretch of the text it is only a
// range of it; it is copied into a buffer once pieces from different places meet.
class FieldBuffer {
public:
    explicit FieldBuffer(const QChar* text)
        : _text(text)
    {
    }

    // Appends text[from, from + count).
    void append(qsizetype from, qsizetype count)
    {
        if (count == 0)
            return;
        if (!_buffered) {
            if (_length == 0) {
                _start = from;
                _length = count;
                return;
            }
            if (_start + _length == from) {
                _length += count;
                return;
            }
            _buffered = true;
            _buffer.truncate(0);
            _buffer.append(_text + _start, _length);
        }
        _buffer.append(_text + from, count);
    }

    bool isEmpty() const { return _buffered ? _buffer.isEmpty() : _length == 0; }

    QString take()
    {
        QString field = _buffered ? QString(_buffer.constData(), _buffer.size()) : QString(_text + _start, _length);
        clear();
        return field;
    }

    void clear()
    {
        _length = 0;
        _buffered = false;
        _buffer.truncate(0); // keeps its capacity for the next field
    }

private:
    const QChar* _text;
    qsizetype _start = 0;
    qsizetype _length = 0;
    bool _buffered = false;
    QString _buffer;
};

} // namespace

QList<QStringList> parseCsv(const QString& text)
{
    const QChar delimiter = chooseDelimiter(text);
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    QList<QStringList> rows;
    QStringList row;
    FieldBuffer field(chars);
    bool quoted = false;

    const auto endField = [&] {
        if (row.size() < csvMaxFields)
            row.append(field.take());
        else
            field.clear();
    };
    const auto endRow = [&] {
        endField();
        const qsizetype width = row.size();
        if (width >= 2 || (width == 1 && !row.front().isEmpty()))
            rows.append(std::move(row));
        row = QStringList();
        row.reserve(width); // rows of a table tend to be alike
    };

    // Runs of ordinary characters are taken at once; the rules are those of one character.
    // Outside quotes only the delimiter, line feed and carriage return end a run.
    const char16_t* units = reinterpret_cast<const char16_t*>(chars);
    const char16_t delimiterUnit = delimiter.unicode();
    const QChar quote = QLatin1Char('"');
    qsizetype i = 0;
    while (i < size && rows.size() < csvMaxRows) {
        if (quoted) {
            qsizetype q = QStringView(chars + i, size - i).indexOf(quote);
            q = q < 0 ? size : i + q;
            field.append(i, q - i);
            if (q + 1 < size && chars[q + 1] == quote) {
                field.append(q, 1); // a doubled quote stands for one
                i = q + 2;
            } else {
                quoted = false; // a closing quote, or the end of the text
                i = q + 1;
            }
            continue;
        }
        const QChar c = chars[i];
        if (c == quote && field.isEmpty()) {
            quoted = true;
            ++i;
        } else if (c == delimiter) {
            endField();
            ++i;
        } else if (c == QLatin1Char('\n')) {
            endRow();
            ++i;
        } else if (c == QLatin1Char('\r')) {
            ++i;
        } else {
            // The field is no longer empty after c, so later quotes in the run are ordinary.
            const qsizetype end = findAny(units, i + 1, size, delimiterUnit, u'\n', u'\r');
            field.append(i, end - i);
            i = end;
        }
    }
    if (rows.size() < csvMaxRows && (!field.isEmpty() || !row.isEmpty()))
        endRow();
    return rows;
}

} // namespace pellara
