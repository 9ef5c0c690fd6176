#include "remote/listing.h"

#include "platform/shell_quote.h"

#include <QRegularExpression>
#include <limits>

namespace pellara {

namespace {

// The first NUL closes whatever the account's shell printed before the script ran (a
// greeting from its start-up files), so that text is one bad record of its own instead of
// spoiling the first item.
QString enter(const QString& dir)
{
    return QStringLiteral("printf '\\0'\ncd -- ") + singleQuote(dir) + QStringLiteral(" || exit 3\n");
}

// The login folder: its path first, as a record of its own.
QString enterHome()
{
    return QStringLiteral("printf '\\0'\ncd || exit 3\nprintf 'pwd %s\\0' \"$PWD\"\n");
}

// Lines 2–4 shared by the list and size scripts: every name but "." and "..", broken links
// kept, d only for a real folder.
QString loopStart()
{
    return QStringLiteral("for f in * .[!.]* ..?*; do\n"
                          "  [ -e \"$f\" ] || [ -L \"$f\" ] || continue\n"
                          "  if [ -d \"$f\" ] && [ ! -L \"$f\" ]; then t=d; else t=f; fi\n");
}

std::optional<qint64> scaled(const QString& digits, qint64 unit)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || (unit != 0 && value > std::numeric_limits<qint64>::max() / unit))
        return std::nullopt;
    return value * unit;
}

QRegularExpression figurePattern(const char* name)
{
    return QRegularExpression(QLatin1Char('^') + QLatin1String(name) + QStringLiteral(" (\\d+) (\\d+) (\\d+)"),
        QRegularExpression::MultilineOption);
}

std::optional<SpaceFigure> figure(const QString& text, const QRegularExpression& re)
{
    const auto match = re.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto total = scaled(match.captured(1), 1024);
    const auto used = scaled(match.captured(2), 1024);
    const auto free = scaled(match.captured(3), 1024);
    if (!total || !used || !free)
        return std::nullopt;
    return SpaceFigure { *total, *used, *free };
}

} // namespace

QString listScript(const QString& dir)
{
    // With GNU find and sed, one find prints every record (the same fields: d only for a
    // real folder, the item's own size and whole seconds), instead of a stat per item; a
    // folder of 50,000 entries then lists in a fraction of a second, not minutes. Elsewhere
    // (BSD, busybox) the loop does it item by item.
    return (dir.isEmpty() ? enterHome() : enter(dir))
        + QStringLiteral(
            "if [ \"$(find . -maxdepth 0 -printf '%y' 2>/dev/null)\" = d ] &&"
            " [ \"$(printf 'a\\0' | sed -z 's/a/b/' 2>/dev/null | tr -d '\\0')\" = b ]; then\n"
            "  find . -mindepth 1 -maxdepth 1 -printf '%y %s %T@ %f\\0' |"
            " sed -z -e 's/^\\([^ ]*\\) \\([0-9]*\\) \\([0-9]*\\)[.0-9]* /\\1 \\2 \\3 /' -e 's/^[^d ]* /f /'\n"
            "  exit\n"
            "fi\n")
        + loopStart()
        + QStringLiteral("  m=$(stat -c '%s %Y' -- \"$f\" 2>/dev/null || stat -f '%z %m' -- \"$f\" 2>/dev/null)\n"
                         "  printf '%s %s %s\\0' \"$t\" \"${m:-0 0}\" \"$f\"\n"
                         "done\n");
}

QString sizeScript(const QString& dir)
{
    // With GNU find, sed and du: the items that are not folders at once from one find (%k is
    // du's own figure), then every real folder from one du that prints each as it finishes.
    // Elsewhere the loop runs one du per item; the shell cuts the number from du's line.
    return enter(dir)
        + QStringLiteral("if [ \"$(find . -maxdepth 0 -printf '%y' 2>/dev/null)\" = d ] &&"
                         " [ \"$(printf 'a\\0' | sed -z 's/a/b/' 2>/dev/null | tr -d '\\0')\" = b ] &&"
                         " du -0 -sk -- /dev/null >/dev/null 2>&1; then\n"
                         "  find . -mindepth 1 -maxdepth 1 ! -type d -printf 'f %k 0 %f\\0'\n"
                         "  find . -mindepth 1 -maxdepth 1 -type d -exec du -0 -sxk -- {} + 2>/dev/null |"
                         " sed -u -z 's/^\\([0-9]*\\)\t\\.\\//d \\1 0 /'\n"
                         "  exit\n"
                         "fi\n")
        + loopStart()
        + QStringLiteral("  k=$(du -sxk -- \"$f\" 2>/dev/null); k=${k%%[!0-9]*}\n"
                         "  printf '%s %s 0 %s\\0' \"$t\" \"${k:-0}\" \"$f\"\n"
                         "done\n");
}

QString statsScript()
{
    return QStringLiteral(
        "df -Pk / | awk 'NR==2{print \"disk\", $2, $3, $4}'\n"
        "if [ -r /proc/meminfo ]; then awk '/^MemTotal/{t=$2} /^MemAvailable/{a=$2} END{print \"ram\", t, t-a, a}' "
        "/proc/meminfo; fi\n");
}

QString localStatsScript(const QString& home)
{
    QString script = statsScript();
    const QString first = QStringLiteral("df -Pk /");
    script.replace(script.indexOf(first), first.size(), QStringLiteral("df -Pk ") + singleQuote(home));
    return script;
}

std::optional<QString> parseFolderRecord(const QString& record)
{
    static const QLatin1String tag("pwd /");
    if (!record.startsWith(tag))
        return std::nullopt;
    return record.mid(4);
}

std::optional<Entry> parseEntry(const QString& record, qint64 unit)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("([df]) (\\d+) (\\d+) (.+)")),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = re.match(record);
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(4);
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    const auto size = scaled(match.captured(2), unit);
    const auto seconds = scaled(match.captured(3), 1000);
    if (!size || !seconds)
        return std::nullopt;
    Entry entry;
    entry.name = name;
    entry.isDir = match.capturedView(1) == QLatin1String("d");
    entry.size = *size;
    if (*seconds != 0)
        entry.modified = QDateTime::fromMSecsSinceEpoch(*seconds);
    return entry;
}

Stats parseStats(const QString& text)
{
    static const QRegularExpression disk = figurePattern("disk");
    static const QRegularExpression ram = figurePattern("ram");
    return { figure(text, disk), figure(text, ram) };
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

} // namespace pellara
