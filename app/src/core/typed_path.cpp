/*
 * Turns typed text into an absolute path and explains why a folder cannot be listed. The first
 * step works on text alone, while the second asks the system, so a resolved path may still name
 * nothing.
 */
#include "core/typed_path.h"

#include "common/errno_text.h"
#include "common/lexical_path.h"
#include "common/unique_fd.h"
#include "core/path_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

QString cleaned(const QString& absolute)
{
    return decodePath(QByteArray::fromStdString(common::cleanLexical(encodePath(absolute).toStdString())));
}

} // namespace

std::optional<QString> resolveTypedPath(const QString& typed, const QString& current, const QString& home)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text == QLatin1String("~"))
        return cleaned(home);
    // Dropping only "~" keeps the slash: "~/x" with home "/home/u" becomes "/home/u/x".
    if (text.startsWith(QLatin1String("~/")))
        return cleaned(home + text.mid(1));
    if (text.startsWith(QLatin1Char('/')))
        return cleaned(text);
    // With current "/home/u", "../b" is joined as "/home/u/../b" and cleaned to "/home/b".
    return cleaned(current + QLatin1Char('/') + text);
}

std::optional<QString> folderProblem(const QString& path)
{
    const QByteArray bytes = encodePath(path);
    struct stat st { };
    if (::stat(bytes.constData(), &st) != 0) {
        // ENOTDIR means that a parent in the path is a file; a dangling link ends in ENOENT.
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("A pasta “%1” não existe.").arg(path);
        if (errno == EACCES)
            return QStringLiteral("Sem permissão para abrir a pasta “%1”.").arg(path);
        return QStringLiteral("Não foi possível abrir “%1”: %2.").arg(path, QString::fromUtf8(common::errnoText(errno)));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("“%1” é um arquivo, não uma pasta.").arg(path);
    // Listing needs the names (read) and each entry's details (search).
    const common::UniqueFd folder(::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // If the open fails, faccessat is not run, so errno below belongs to whichever call failed. A
    // folder with read but no search permission opens, yet fails here.
    if (!folder || ::faccessat(AT_FDCWD, bytes.constData(), R_OK | X_OK, AT_EACCESS) != 0) {
        if (errno == EACCES || errno == EPERM)
            return QStringLiteral("Sem permissão para abrir a pasta “%1”.").arg(path);
        return QStringLiteral("Não foi possível abrir “%1”: %2.").arg(path, QString::fromUtf8(common::errnoText(errno)));
    }
    return std::nullopt;
}

} // namespace pellara
