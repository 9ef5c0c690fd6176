/*
 * Reads the list of files an install owns and compares it with folders on disk, so that an update
 * can replace exactly those files. readManifest is the one parser: it accepts a list whole or
 * throws, and manifestToReplace wraps its failure in a longer text. The three checks take lists
 * that are already parsed and look up entries through statNoFollow, so a link counts as an entry
 * itself, not as what it points to. Nothing here changes the disk, and a check holds only for the
 * moment it runs.
 */
#include "platform/install_manifest.h"

#include "core/app_error.h"
#include "core/path_bytes.h"
#include "platform/shell_quote.h"
#include "platform/updater.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

// 1,048,576 bytes; a list of exactly this size still passes.
constexpr qint64 manifestLimitBytes = 1 << 20;

// Any lstat failure gives nullopt, not just a missing path. A dangling link still gives a value.
std::optional<struct stat> statNoFollow(const QString& path)
{
    struct stat st;
    if (::lstat(encodePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

bool safeEntry(const QString& entry)
{
    if (entry.isEmpty() || entry.endsWith(QLatin1String(".novo")) || entry.endsWith(QLatin1String(".anterior")))
        return false;
    for (const QChar c : entry)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // Entries get joined to a root, so ".." would lead out of it. An absolute path fails too:
    // "/bin/x" splits into "", "bin" and "x", and the empty piece rejects it.
    for (const QString& piece : entry.split(QLatin1Char('/')))
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return false;
    return true;
}

// The shell command that installs the release by hand, for the texts below.
QString byHand(const QString& target, const QString& version, bool asOwner)
{
    // This arg() fills all three places in one pass, so a "%1" inside the target is left as it is.
    return QStringLiteral("%1tar -xzf Pellara-Explorer-%2.tar.gz -C %3")
        .arg(asOwner ? QStringLiteral("sudo ") : QString(), version, singleQuote(target));
}

} // namespace

QStringList readManifest(const QString& root)
{
    const QString unreadable = QStringLiteral("a lista dos arquivos instalados (%1) falta ou não pode ser lida")
                                   .arg(install_layout::manifest);
    QFile file(root + QLatin1Char('/') + install_layout::manifest);
    if (!file.open(QIODevice::ReadOnly) || file.size() > manifestLimitBytes)
        throw AppError(unreadable);
    // Asks for one byte over the limit, so a file that grew after size() was read is still caught
    // below.
    const QByteArray text = file.read(manifestLimitBytes + 1);
    // The final newline is required, so an empty list or one cut off in mid-line is refused.
    if (text.size() > manifestLimitBytes || !text.endsWith('\n'))
        throw AppError(unreadable);
    QStringList entries;
    QSet<QString> seen;
    // Without chopped(1) the final newline would yield an empty last entry, which safeEntry
    // rejects: "a\nb\n" must give just "a" and "b".
    for (const QByteArray& line : text.chopped(1).split('\n')) {
        const QString entry = decodePath(line);
        if (!safeEntry(entry) || seen.contains(entry))
            throw AppError(unreadable);
        seen.insert(entry);
        entries.append(entry);
    }
    if (!seen.contains(install_layout::manifest))
        throw AppError(unreadable);
    return entries;
}

QStringList manifestToReplace(const QString& target, const QString& version)
{
    try {
        return readManifest(target);
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("%1, e sem ela eu não sei trocar só os arquivos do Pellara Explorer em %2; "
                                      "para atualizar, extraia o pacote da versão nova por cima: %3")
                           .arg(e.message(), target, byHand(target, version, false)));
    }
}

void checkTreeIsManifest(const QString& root, const QStringList& manifest)
{
    const QString mismatch = QStringLiteral("o pacote não traz o Pellara Explorer");
    // As a set, so its size can be compared with the number of files found.
    QSet<QString> listed(manifest.begin(), manifest.end());
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    qsizetype found = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        const auto st = statNoFollow(path);
        if (!st)
            throw AppError(mismatch);
        // Folders are not counted or compared, so an extra empty one passes.
        if (S_ISDIR(st->st_mode))
            continue;
        // The cut assumes a root without a trailing slash: for root "/tmp/p", mid(7) turns
        // "/tmp/p/bin/x" into "bin/x".
        if ((!S_ISREG(st->st_mode) && !S_ISLNK(st->st_mode)) || !listed.contains(path.mid(root.size() + 1)))
            throw AppError(mismatch);
        ++found;
    }
    // Each file found was listed, so equal counts mean none is missing: 3 listed and 2 found fails
    // here.
    if (found != listed.size())
        throw AppError(mismatch);
}

// Unlike checkTreeIsManifest, a listed file that is missing from the folder does not matter here.
bool holdsOnlyManifest(const QString& root, const QStringList& manifest)
{
    const QSet<QString> files(manifest.begin(), manifest.end());
    QSet<QString> folders;
    // Collects each parent of an entry: "share/icons/a.png" is cut at 5 and 11, giving "share" and
    // "share/icons". An entry without a slash adds none.
    for (const QString& entry : manifest)
        for (qsizetype cut = entry.indexOf(QLatin1Char('/')); cut > 0; cut = entry.indexOf(QLatin1Char('/'), cut + 1))
            folders.insert(entry.left(cut));
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString entry = path.mid(root.size() + 1);
        const auto st = statNoFollow(path);
        if (!st || !(S_ISDIR(st->st_mode) ? folders.contains(entry) : files.contains(entry)))
            return false;
    }
    return true;
}

void checkReplaceable(
    const QString& target, const QStringList& current, const QStringList& next, const QString& version)
{
    const QSet<QString> ours(current.begin(), current.end());
    QStringList all = next;
    // Files that the new list drops are checked as well, so their folders must also be writable.
    for (const QString& entry : current)
        if (!next.contains(entry))
            all.append(entry);
    for (const QString& entry : all) {
        const QString path = target + QLatin1Char('/') + entry;
        if (const auto st = statNoFollow(path)) {
            if (S_ISDIR(st->st_mode) || !ours.contains(entry))
                throw AppError(QStringLiteral("a versão nova traz %1, que já existe em %2 sem ser do Pellara Explorer; "
                                              "tire esse item de lá e tente de novo")
                                   .arg(entry, target));
        }
        // The nearest folder that exists on the way must be one, and writable: the file is
        // renamed in it, or the folders it lacks are made there.
        QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        // With only "share" present, the entry "share/a/b.png" climbs from "share/a" to "share".
        // The climb ends at the target itself at the latest.
        while (folder.size() > target.size() && !statNoFollow(folder))
            folder = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        struct stat st;
        // stat follows links, so a link to a folder is accepted as a folder, while a dangling
        // link, which stops the climb above, fails here.
        if (::stat(encodePath(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw AppError(QStringLiteral("a versão nova traz %1, mas em %2 o caminho até ele não é uma pasta; "
                                          "tire de lá o que estiver no caminho e tente de novo")
                               .arg(entry, target));
        if (::access(encodePath(folder).constData(), W_OK | X_OK) != 0)
            throw AppError(QStringLiteral("não tenho permissão para trocar os arquivos do Pellara Explorer em %1; "
                                          "para atualizar, extraia o pacote da versão nova como quem o instalou: %2")
                               .arg(target, byHand(target, version, true)));
    }
}

} // namespace pellara
