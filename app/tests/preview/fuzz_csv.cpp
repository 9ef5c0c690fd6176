// libFuzzer target: parseCsv on any text equals a plain one-character-at-a-time reading of
// the same rules, and keeps its bounds.
#include "preview/csv.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Chooses the delimiter from the first line, then makes one pass in which characters gather in
// buffer, fields in row and finished rows in rows. The bounds 40 and 300 are written out here and
// have to agree with those of parseCsv.
QList<QStringList> referenceCsv(const QString& text)
{
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    const QString first = text.left(feed < 0 ? text.size() : feed);
    QChar delimiter = QLatin1Char(',');
    qsizetype best = first.count(QLatin1Char(','));
    // Only a strictly greater count replaces the earlier choice, so a tie goes to the comma, then
    // to the semicolon.
    if (first.count(QLatin1Char(';')) > best) {
        delimiter = QLatin1Char(';');
        best = first.count(QLatin1Char(';'));
    }
    if (first.count(QLatin1Char('\t')) > best)
        delimiter = QLatin1Char('\t');

    QList<QStringList> rows;
    QStringList row;
    QString buffer;
    bool quoted = false;
    const auto endField = [&] {
        // A field past the fortieth is dropped, but the buffer is cleared all the same, or its
        // text would run into the next field.
        if (row.size() < 40)
            row.append(buffer);
        buffer.clear();
    };
    const auto endRow = [&] {
        endField();
        // One empty field is what a blank line yields, so that row is dropped.
        if (row.size() >= 2 || (row.size() == 1 && !row[0].isEmpty()))
            rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (rows.size() >= 300)
            break;
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes stand for one, and the extra step skips the second. A single quote
                // only ends quoting, so "a"b reads as ab.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    buffer += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                buffer += c;
            }
        } else if (c == QLatin1Char('"') && buffer.isEmpty()) {
            quoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c != QLatin1Char('\r')) {
            // Outside quotes a carriage return is dropped wherever it stands.
            buffer += c;
        }
    }
    // Ends a last row that has no line feed. After "a," the buffer is empty but the row is not, so
    // an empty second field is added; a lone quote leaves both empty and gives no row.
    if (rows.size() < 300 && (!buffer.isEmpty() || !row.isEmpty()))
        endRow();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Invalid UTF-8 decodes to replacement characters, so any input bytes give a text to parse.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QStringList> rows = pellara::parseCsv(text);
    if (rows.size() > pellara::csvMaxRows)
        std::abort();
    for (const QStringList& row : rows)
        if (row.isEmpty() || row.size() > pellara::csvMaxFields)
            std::abort();
    if (rows != referenceCsv(text))
        std::abort();
    return 0;
}
