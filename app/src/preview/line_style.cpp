/*
 * Cuts a preview line to its drawn length and, for YAML, divides it with one regular expression
 * into runs that follow one another without gaps from 0 to the line's end.
 */
#include "preview/line_style.h"

#include <QRegularExpression>

namespace pellara {

QString shownLine(const QString& line)
{
    if (line.size() <= shownLineLimit)
        return line;
    // The ellipsis comes on top of the limit, so a cut line has 2001 characters.
    return line.left(shownLineLimit) + QChar(0x2026);
}

bool isYamlName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".yml"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String(".yaml"), Qt::CaseInsensitive);
}

QList<LineRun> lineRuns(const QString& line, bool yaml)
{
    const qsizetype n = line.size();
    if (!yaml || n == 0)
        return { { 0, n, LineRole::normal } };
    qsizetype first = 0;
    while (first < n && line.at(first).isSpace())
        ++first;
    if (first < n && line.at(first) == QLatin1Char('#'))
        return { { 0, n, LineRole::comment } };
    // Key characters are ASCII word characters and ."'/- only ("descrição:" is no key); white
    // space is any Unicode space.
    static const QRegularExpression key(QStringLiteral(R"(^(\s*(?:- +)?)([A-Za-z0-9_."'/-]+)(:)(?=\s|$))"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = key.match(line);
    if (!m.hasMatch())
        return { { 0, n, LineRole::normal } };
    QList<LineRun> runs;
    // For "  - name: x" group 1 is the 4 characters before "name" and group 3 ends at 9, giving 0
    // to 4 normal, 4 to 9 key with its colon, and 9 to 11 normal.
    const qsizetype indent = m.capturedLength(1);
    const qsizetype keyEnd = m.capturedEnd(3);
    if (indent > 0)
        runs.append({ 0, indent, LineRole::normal });
    runs.append({ indent, keyEnd - indent, LineRole::key });
    if (keyEnd < n)
        runs.append({ keyEnd, n - keyEnd, LineRole::normal });
    return runs;
}

} // namespace pellara
