#include "preview/csv.h"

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
    bool endsRun[128] = {};
    endsRun[delimiter.unicode()] = endsRun['\n'] = endsRun['\r'] = true;
    const auto ordinary = [&](QChar c) { return c.unicode() >= 128 || !endsRun[c.unicode()]; };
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
            qsizetype end = i + 1;
            while (end < size && ordinary(chars[end]))
                ++end;
            field.append(i, end - i);
            i = end;
        }
    }
    if (rows.size() < csvMaxRows && (!field.isEmpty() || !row.isEmpty()))
        endRow();
    return rows;
}

} // namespace pellara
