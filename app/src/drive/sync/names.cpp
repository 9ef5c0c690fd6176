/*
 * Cleans and shortens names coming from the cloud and derives numbered variants of them. safeName
 * replaces, trims and guards special names, then hands the result to _limit; the shortening and
 * both kinds of numbering rely on splitExtension to keep the extension at the end.
 */
#include "names.h"

namespace pellara::drive {

namespace {

constexpr qsizetype nameLimitBytes = 200;
constexpr qsizetype extensionLimitBytes = 20;

// Adds zero-width characters that isSpace() does not report, so a name made only of them counts as
// empty.
bool blank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x180E) || c == QChar(0x200B);
}

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// Removes the last code point.
void dropLast(QString& text)
{
    // A character outside the basic plane takes two QChars; removing just one would leave half a
    // surrogate pair.
    if (text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate())
        text.chop(2);
    else
        text.chop(1);
}

} // namespace

QString safeName(const QString& name)
{
    QString out = name;
    // Runs before the trimming, so a leading tab becomes "_" and stays: "\tplano" gives "_plano".
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    qsizetype start = 0;
    qsizetype end = out.size();
    while (start < end && blank(out.at(start)))
        ++start;
    while (end > start && blank(out.at(end - 1)))
        --end;
    out = out.mid(start, end - start);
    // Tested after trimming, since " .. " only turns into ".." there.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    // Any letter case is caught, because ".Pellara" would be the state folder itself on a
    // case-insensitive file system.
    if (out.compare(QLatin1String(".pellara"), Qt::CaseInsensitive) == 0)
        out.prepend(QLatin1Char('_'));
    return _limit(out);
}

QString _limit(const QString& name)
{
    if (utf8Size(name) <= nameLimitBytes)
        return name;
    auto [base, extension] = splitExtension(name);
    const qsizetype extensionBytes = utf8Size(extension);
    // Text this long after a dot is treated as part of the name, and the cut may then remove it.
    if (extensionBytes > extensionLimitBytes) {
        base = name;
        extension.clear();
    }
    qsizetype bytes = utf8Size(base);
    const qsizetype room = nameLimitBytes - utf8Size(extension);
    // For 300 letters "a" plus ".pdf" the room is 196 bytes, so 196 letters remain and the total
    // is 200.
    while (bytes > room && !base.isEmpty()) {
        dropLast(base);
        bytes = utf8Size(base);
    }
    return base + extension;
}

std::pair<QString, QString> splitExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".bashrc" has no extension, while "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot > 0)
        return { name.left(dot), name.mid(dot) };
    return { name, QString() };
}

// `taken` must hold lower-case names. With "plano.pdf" in it, "Plano.pdf" becomes "Plano (2).pdf".
QString uniqueName(const QString& name, QSet<QString>& taken)
{
    if (!taken.contains(name.toLower())) {
        taken.insert(name.toLower());
        return name;
    }
    const auto [base, extension] = splitExtension(name);
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + extension;
        if (!taken.contains(candidate.toLower())) {
            taken.insert(candidate.toLower());
            return candidate;
        }
    }
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString cloudCopyPath(const QString& path, int n)
{
    // Without a slash this is -1, so the folder is empty and the whole path is the file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const auto [base, extension] = splitExtension(path.mid(slash + 1));
    const QString label = n == 1 ? QStringLiteral("versão da nuvem") : QStringLiteral("versão da nuvem %1").arg(n);
    return folder + base + QStringLiteral(" (") + label + QLatin1Char(')') + extension;
}

} // namespace pellara::drive
