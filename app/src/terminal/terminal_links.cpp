/*
 * Finds the link under a terminal cell, or the links in a line of text, and lets through those
 * that may be opened. linkAt asks the emulator for a marked hyperlink first and otherwise searches
 * the whole logical line around the cell with linksIn. Both ways pass through openableLink, so a
 * TerminalLink returned from here has met its rules.
 */
#include "terminal/terminal_links.h"

#include <QRegularExpression>

namespace pellara {

bool openableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A file link must name this machine, by an empty host or localhost; one naming another host
    // is refused.
    if (scheme == QLatin1String("file"))
        return !url.path().isEmpty() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::vector<TerminalLink> linksIn(const LogicalLine& line)
{
    static const QRegularExpression address(
        QStringLiteral(R"((?:https?://|file://)[^\s<>"'`{}|\\^\x{2018}\x{2019}\x{201C}\x{201D}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<TerminalLink> out;
    for (auto it = address.globalMatch(line.text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype from = m.capturedStart();
        qsizetype to = m.capturedEnd();
        // A sentence's punctuation after the address, and a closing bracket without its opening one.
        while (to > from) {
            const QChar last = line.text.at(to - 1);
            if (QStringLiteral(".,;:!?").contains(last)) {
                --to;
                continue;
            }
            // Counted afresh after each cut: x_(y)). loses the dot, then one bracket (one opening,
            // two closing), and x_(y) stays whole.
            const QString piece = line.text.mid(from, to - from);
            if ((last == QLatin1Char(')') && piece.count(QLatin1Char('(')) < piece.count(QLatin1Char(')')))
                || (last == QLatin1Char(']') && piece.count(QLatin1Char('[')) < piece.count(QLatin1Char(']')))) {
                --to;
                continue;
            }
            break;
        }
        const QUrl url(line.text.mid(from, to - from), QUrl::StrictMode);
        if (openableLink(url))
            out.push_back({ line.range(from, to), url });
    }
    return out;
}

std::optional<TerminalLink> linkAt(const TerminalEmulator& terminal, TerminalPoint point)
{
    if (point.line < 0 || point.line >= terminal.lineCount())
        return std::nullopt;
    if (const auto marked = terminal.hyperlinkAt(point.line, point.column)) {
        const QUrl url(marked->uri, QUrl::StrictMode);
        // A marked link that may not open ends the search; the text under it is not tried as an
        // address.
        if (!openableLink(url))
            return std::nullopt;
        return TerminalLink { { { marked->line, marked->column }, { marked->endLine, marked->endColumn } }, url };
    }
    for (const TerminalLink& link : linksIn(logicalLineAt(terminal, point.line)))
        if (link.range.contains(point))
            return link;
    return std::nullopt;
}

} // namespace pellara
