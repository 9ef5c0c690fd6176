/*
 * Trashes, restores, erases, moves and copies items with system calls on the exact bytes of their
 * paths, and throws each failure as an AppError that names the action, the item and the cause. A
 * move is a rename where the file system allows it and otherwise a copy followed by removal of the
 * original; a restore is a move followed by removal of the trash record. The functions share no
 * state and block until the work is done, so the files channel runs them on a thread pool.
 */
#include "services/file_ops.h"

#include "common/errno_text.h"
#include "common/file_tree.h"
#include "common/lexical_path.h"
#include "common/trash.h"
#include "common/unique_fd.h"
#include "core/app_error.h"
#include "core/path_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

using common::UniqueFd;
using pellara::AppError;

namespace {

QString describeErrno(int error)
{
    return QString::fromUtf8(common::errnoText(error)) + QLatin1Char('.');
}

[[noreturn]] void fail(const QString& verb, const QString& path, int error)
{
    // The three-value arg() fills all places in one pass, so a file that is itself named “%3”
    // keeps its name in the message.
    throw AppError(
        QStringLiteral("Não foi possível %1 “%2”: %3").arg(verb, QFileInfo(path).fileName(), describeErrno(error)));
}

// Removes a tree without following links. Returns 0 or an errno value.
int removeTree(const QByteArray& path)
{
    const std::string item = path.toStdString();
    const size_t slash = item.rfind('/');
    // “/a/b” splits into “/a” and “b”, and “/b” into “/” and “b”. A bare “b” gives “.”, and npos +
    // 1 wraps to 0 below, so the whole string is the name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : item.substr(0, slash);
    const UniqueFd parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return errno;
    return common::removeTreeAt(parent.get(), item.substr(slash + 1));
}

// The path's exact bytes (names that are not UTF-8 arrive as U+DC80..U+DCFF).
QByteArray encoded(const QString& path)
{
    // cleanPath also drops a trailing slash: “/a/b/” becomes “/a/b”. With the slash left on,
    // removeTree would find an empty name and lstat would follow a link to a folder.
    return pellara::encodePath(QDir::cleanPath(path));
}

bool isInside(const QString& child, const QString& parent)
{
    const QString c = QDir::cleanPath(QFileInfo(child).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    // The added slash keeps siblings apart: “/a/bc” is not inside “/a/b”, while “/a/b/c” is. A
    // path is not inside itself, and links are not resolved.
    return c.startsWith(p + QLatin1Char('/'));
}

void requireArguments(const QString& verb, const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        throw AppError(QStringLiteral("Não foi possível %1: caminho vazio.").arg(verb));
}

// Copy with exclusive creates; on failure everything this copy made at `to` is removed.
void copyOrUndo(const QString& verb, const QString& from, const QString& to)
{
    // A folder copied into itself would run into its own growing copy.
    if (isInside(to, from))
        fail(verb, from, EINVAL);
    const QByteArray src = encoded(from);
    const QByteArray dst = encoded(to);
    struct stat st { };
    if (::lstat(src.constData(), &st) != 0)
        fail(verb, from, errno);
    bool created = false;
    if (const int error = common::copyTree(src.toStdString(), dst.toStdString(), &created)) {
        // Without this flag, a copy that failed because something already stood at `to` would
        // erase that item.
        if (created)
            removeTree(dst);
        fail(verb, from, error);
    }
}

} // namespace

QString trashItem(const QString& path)
{
    const QString verb = QStringLiteral("mover para a Lixeira");
    if (path.isEmpty())
        throw AppError(QStringLiteral("Não foi possível mover para a Lixeira: caminho vazio."));
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::string item = pellara::encodePath(absolute).toStdString();
    struct stat st { };
    if (::lstat(item.c_str(), &st) != 0)
        fail(verb, path, errno);
    const std::string home = pellara::encodePath(QDir::homePath()).toStdString();
    // The item's device number takes part in choosing the trash folder. It comes from lstat, so
    // for a link it is the link's own device, not its target's.
    const common::TrashPlace place = common::trashPlaceFor(item, st.st_dev, common::homeTrash(home));
    const UniqueFd folder(::open(common::parentOf(item).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        fail(verb, path, errno);
    const size_t slash = item.rfind('/');
    const common::TrashOutcome moved = common::moveToTrash(folder.get(), item.substr(slash + 1), place, item);
    if (moved.error)
        fail(verb, path, moved.error);
    return pellara::decodePath(QByteArray::fromStdString(moved.trashed));
}

void untrashItem(const QString& trashedPath, const QString& to)
{
    const QString verb = QStringLiteral("restaurar");
    requireArguments(verb, trashedPath, to);
    const std::string info = common::trashInfoOf(encoded(trashedPath).toStdString());
    if (info.empty())
        fail(verb, trashedPath, EINVAL);
    // moveItem throws on failure, so the .trashinfo is unlinked only once the item is back in
    // place.
    moveItem(trashedPath, to);
    ::unlink(info.c_str());
}

void eraseItem(const QString& path)
{
    const QString verb = QStringLiteral("excluir");
    if (path.isEmpty())
        throw AppError(QStringLiteral("Não foi possível excluir: caminho vazio."));
    const QByteArray item = encoded(QFileInfo(path).absoluteFilePath());
    struct stat st { };
    if (::lstat(item.constData(), &st) != 0)
        fail(verb, path, errno);
    if (const int error = removeTree(item))
        fail(verb, path, error);
}

void moveItem(const QString& from, const QString& to)
{
    const QString verb = QStringLiteral("mover");
    requireArguments(verb, from, to);
    const QByteArray src = encoded(from);
    const QByteArray dst = encoded(to);
    // The kernel checks for an existing target and renames in one step, so nothing can appear at
    // `to` in between.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // EINVAL also reports a folder moved into itself; that case skips the fallback and fails below
    // with the same error.
    if (error == EINVAL && !isInside(to, from)) {
        // File systems without RENAME_NOREPLACE: check, then rename.
        struct stat st { };
        if (::lstat(dst.constData(), &st) == 0)
            fail(verb, from, EEXIST);
        if (::rename(src.constData(), dst.constData()) == 0)
            return;
        error = errno;
    }
    if (error != EXDEV)
        fail(verb, from, error);
    // The original is touched only after a complete copy. If its removal then fails, the copy
    // stays and the message speaks of the original.
    copyOrUndo(verb, from, to);
    if (const int removeError = removeTree(src))
        fail(QStringLiteral("remover o original de"), from, removeError);
}

void copyItem(const QString& from, const QString& to)
{
    const QString verb = QStringLiteral("copiar");
    requireArguments(verb, from, to);
    copyOrUndo(verb, from, to);
}

} // namespace host
