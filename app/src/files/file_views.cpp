/*
 * Holds the rules by which file views describe, filter and place entries. They work on the fields
 * of FileEntry and on path text alone, without reading the disk or keeping state beyond compiled
 * patterns. Path comparisons add a trailing slash before testing a prefix, so that a folder is not
 * taken for a sibling whose name merely begins the same way.
 */
#include "files/file_views.h"

#include "core/format_bytes.h"
#include "files/file_ops.h"

#include <QRegularExpression>

namespace pellara {

// Day, month, hour and minute are padded to two digits: 5 March 2026 at 7:04 gives "05/03/2026
// 07:04".
QString formatDate(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

namespace {

QString plainKindOf(const FileEntry& entry)
{
    if (entry.isDir)
        return QStringLiteral("Pasta");
    const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
    // This covers both no dot (-1) and a leading dot (0), so ".bashrc" is plain "Arquivo", while
    // "a.tar.gz" gives "Arquivo GZ".
    if (dot <= 0)
        return QStringLiteral("Arquivo");
    return QStringLiteral("Arquivo ") + entry.name.mid(dot + 1).toUpper();
}

} // namespace

QString kindOf(const FileEntry& entry)
{
    // Tested before the general link case, which would otherwise describe a broken link by its
    // name.
    if (entry.isLink && entry.broken)
        return QStringLiteral("Link quebrado");
    if (entry.isLink)
        return plainKindOf(entry) + QStringLiteral(" (link)");
    return plainKindOf(entry);
}

bool isPdf(const FileEntry& entry)
{
    return !entry.isDir && entry.name.toLower().endsWith(QLatin1String(".pdf"));
}

FileIcon iconFor(const FileEntry& entry)
{
    static const QRegularExpression image(QStringLiteral("\\.(png|jpe?g|gif|webp|heic|svg)$"));
    static const QRegularExpression archive(QStringLiteral("\\.(zip|rar|7z|tar|gz)$"));
    static const QRegularExpression installer(QStringLiteral("\\.(dmg|pkg|iso|app)$"));
    // Folders come first, so a folder named "x.app" gets the folder icon and not the installer
    // one.
    if (entry.isDir)
        return FileIcon::folder;
    if (isPdf(entry))
        return FileIcon::pdf;
    // The patterns are in lower case and match only at the end: "A.PNG" is an image, "a.png.zip"
    // an archive.
    const QString name = entry.name.toLower();
    if (image.match(name).hasMatch())
        return FileIcon::image;
    if (archive.match(name).hasMatch())
        return FileIcon::archive;
    if (installer.match(name).hasMatch())
        return FileIcon::installer;
    return FileIcon::document;
}

bool isHidden(const FileEntry& entry)
{
    return entry.name.startsWith(QLatin1Char('.'));
}

QList<FileEntry> withoutHidden(const QList<FileEntry>& entries)
{
    QList<FileEntry> out;
    out.reserve(entries.size());
    for (const FileEntry& e : entries)
        if (!isHidden(e))
            out.append(e);
    return out;
}

// For root "/home/a", the path "/home/a/b/c.txt" gives "b", and a path directly in the root gives
// an empty string. "/home/ab/c.txt" lies outside, because "/home/ab" does not start with
// "/home/a/", and gives its full folder.
QString folderWithin(const QString& root, const QString& path)
{
    // The lower bound of 0 matters when there is no slash: left(-1) would return the whole path.
    const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
    const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (folder == root || folder + QLatin1Char('/') == base)
        return {};
    if (folder.startsWith(base))
        return folder.mid(base.size());
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

QList<FileEntry> withoutNested(const QList<FileEntry>& entries)
{
    QStringList folders;
    // The slash keeps "/a" from swallowing "/ab". "/" already ends in one, and a second would
    // match nothing.
    for (const FileEntry& e : entries)
        if (e.isDir)
            folders.append(e.path == QLatin1String("/") ? QStringLiteral("/") : e.path + QLatin1Char('/'));
    QList<FileEntry> out;
    for (const FileEntry& e : entries) {
        bool nested = false;
        // The size test keeps "/" from counting as nested in itself.
        for (const QString& prefix : folders)
            if (e.path.startsWith(prefix) && e.path.size() > prefix.size()) {
                nested = true;
                break;
            }
        if (!nested)
            out.append(e);
    }
    return out;
}

QStringList ancestorsOf(const QString& root, const QString& path)
{
    QStringList out;
    QString current = path;
    // From "/home/a/b/c" with root "/home/a" this collects "/home/a/b", then "/home/a", each put
    // in front, so the outermost folder comes first. A path equal to the root gives an empty list.
    while (current != root && current != QLatin1String("/") && !current.isEmpty()) {
        current = parentFolder(current);
        out.prepend(current);
    }
    return out;
}

OpenTarget openTargetOf(const FileEntry& entry)
{
    static const QRegularExpression viewer(
        QStringLiteral("\\.(png|jpe?g|gif|webp|bmp)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quickLook(
        QStringLiteral("\\.(png|jpe?g|gif|webp|heic|heif|svg|bmp|tiff?)$"), QRegularExpression::CaseInsensitiveOption);
    if (!entry.isDir) {
        // Every type of the first pattern is also in the second, so this order decides: png goes
        // to the image viewer, while heic, svg and tiff reach Quick Look.
        if (viewer.match(entry.name).hasMatch())
            return OpenTarget::imageViewer;
        if (quickLook.match(entry.name).hasMatch())
            return OpenTarget::quickLook;
    }
    return OpenTarget::open;
}

QString selectionSummary(const QList<FileEntry>& chosen)
{
    if (chosen.size() < 2)
        return {};
    QString text = QStringLiteral("%1 selecionados").arg(chosen.size());
    qint64 bytes = 0;
    // Kept apart from the byte count, so a choice with only empty files still shows a size, unlike
    // one of folders alone.
    bool files = false;
    for (const FileEntry& e : chosen)
        if (!e.isDir) {
            files = true;
            bytes += e.size;
        }
    if (files)
        text += QStringLiteral(" · ") + formatBytes(bytes);
    return text;
}

} // namespace pellara
