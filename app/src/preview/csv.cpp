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

}  // namespace

QList<QStringList> parseCsv(const QString& text)
{
    const QChar delimiter = chooseDelimiter(text);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;

    const auto endField = [&] {
        if (row.size() < csvMaxFields)
            row.append(field);
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        if (row.size() >= 2 || (row.size() == 1 && !row.front().isEmpty()))
            rows.append(row);
        row = QStringList();
    };

    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (rows.size() >= csvMaxRows)
            break;
        const QChar c = chars[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && chars[i + 1] == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c != QLatin1Char('\r')) {
            field.append(c);
        }
    }
    if (rows.size() < csvMaxRows && (!field.isEmpty() || !row.isEmpty()))
        endRow();
    return rows;
}

}  // namespace pellara
