#include "names.h"

namespace pellara::drive {

namespace {

constexpr qsizetype fileNameBytes = 255; // NAME_MAX: the longest name this disk holds
constexpr qsizetype nameLimitBytes = 200; // a cut name, with room for " (n)" and copy labels
constexpr qsizetype extensionLimitBytes = 20;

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

// Drops code points from the end of `base` until base + tail takes at most `limit` bytes.
QString fitted(QString base, const QString& tail, qsizetype limit)
{
    const qsizetype room = limit - utf8Size(tail);
    while (!base.isEmpty() && utf8Size(base) > room)
        dropLast(base);
    return base + tail;
}

} // namespace

QString safeName(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c.unicode() == 0)
            c = QLatin1Char('_');
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    // Also in other letter cases: a disk that folds case must not see the state folder either.
    if (out.compare(QLatin1String(".pellara"), Qt::CaseInsensitive) == 0)
        out.prepend(QLatin1Char('_'));
    return _limit(out);
}

QString _limit(const QString& name)
{
    if (utf8Size(name) <= fileNameBytes)
        return name;
    auto [base, extension] = splitExtension(name);
    if (utf8Size(extension) > extensionLimitBytes) {
        base = name;
        extension.clear();
    }
    return fitted(base, extension, nameLimitBytes);
}

std::pair<QString, QString> splitExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".bashrc" has no extension, while "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot > 0)
        return { name.left(dot), name.mid(dot) };
    return { name, QString() };
}

QString uniqueName(const QString& name, QSet<QString>& taken)
{
    if (!taken.contains(name)) {
        taken.insert(name);
        return name;
    }
    const auto [base, extension] = splitExtension(name);
    for (int n = 2;; ++n) {
        const QString candidate = fitted(base, QStringLiteral(" (%1)").arg(n) + extension, fileNameBytes);
        if (!taken.contains(candidate)) {
            taken.insert(candidate);
            return candidate;
        }
    }
}

bool isFormOf(const QString& segment, const QString& name)
{
    if (segment == name)
        return true;
    const auto [base, extension] = splitExtension(name);
    if (!segment.endsWith(QLatin1Char(')') + extension))
        return false;
    const qsizetype open = segment.size() - extension.size() - 1;
    const qsizetype start = segment.lastIndexOf(QLatin1String(" ("), open);
    if (start < 0)
        return false;
    const QString number = segment.mid(start + 2, open - start - 2);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 2 || number != QString::number(n))
        return false;
    // A long base is cut to make room for the number: the segment then ends within the
    // last code point (at most 4 bytes) below the limit.
    const QString kept = segment.left(start);
    return kept == base || (base.startsWith(kept) && utf8Size(segment) > fileNameBytes - 4);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString lastSegment(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString cloudCopyPath(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const auto [base, extension] = splitExtension(path.mid(slash + 1));
    const QString label = n == 1 ? QStringLiteral("versão da nuvem") : QStringLiteral("versão da nuvem %1").arg(n);
    return folder + fitted(base, QStringLiteral(" (") + label + QLatin1Char(')') + extension, fileNameBytes);
}

} // namespace pellara::drive
