/*
 * Moves, copies, trashes and restores items through POSIX calls on the exact bytes of their paths.
 * moveItem tries a rename and turns to copyOrUndo and removeTree when the paths lie on different
 * file systems; copyItem goes straight to copyOrUndo, and untrashItem builds on moveItem. The
 * inner helpers hand errno values back or throw them as int, and the functions around them turn
 * these into AppError through fail.
 */
#include "services/file_ops.h"

#include "common/errno_text.h"
#include "common/lexical_path.h"
#include "common/trash.h"
#include "common/unique_fd.h"
#include "core/app_error.h"
#include "core/path_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    throw AppError(
        QStringLiteral("Não foi possível %1 “%2”: %3").arg(verb, QFileInfo(path).fileName(), describeErrno(error)));
}

// Removes a tree without following links. Returns 0 or an errno value.
int removeTree(const QByteArray& path)
{
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    // lstat describes a link itself, so a link to a folder is unlinked here and its target stays.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 ? 0 : errno;
    // FTW_DEPTH visits the contents before their folder, so rmdir meets an empty one, and FTW_PHYS
    // keeps the walk from going through links. A callback result of -1 stops the walk and leaves
    // errno from the failed call.
    const int rc = ::nftw(
        path.constData(),
        [](const char* p, const struct stat*, int type, FTW*) {
            return (type == FTW_DP ? ::rmdir(p) : ::unlink(p)) == 0 ? 0 : -1;
        },
        32, FTW_DEPTH | FTW_PHYS);
    return rc == 0 ? 0 : errno;
}

void copyTimes(int fd, const struct stat& st)
{
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ::futimens(fd, times);
}

// Copies one level and below. Throws an errno value; everything it made under `to` is
// left for the caller to remove (it created `to` itself, exclusively).
void copyTree(const QByteArray& from, const QByteArray& to, bool* created = nullptr)
{
    bool ignored = false;
    // Set only after an exclusive create of `to` has succeeded, so an item that was already there
    // is not taken for part of this copy. Recursive calls pass no flag, because removing the top
    // folder covers what lies below it.
    bool& made = created ? *created : ignored;
    struct stat st { };
    if (::lstat(from.constData(), &st) != 0)
        throw errno;
    if (S_ISLNK(st.st_mode)) {
        // For a link, st_size is the length of its target: "a/b" gives 3, so the buffer holds 4
        // bytes and the last is kept for the terminator that readlink does not write. Some file
        // systems report 0, and then PATH_MAX is used.
        std::vector<char> target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX);
        const ssize_t n = ::readlink(from.constData(), target.data(), target.size() - 1);
        if (n < 0)
            throw errno;
        target[n] = '\0';
        if (::symlink(target.data(), to.constData()) != 0)
            throw errno;
        made = true;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder starts as 0700 so that its contents can be written even when the source is
        // read-only, such as 0555. The real mode follows once it is filled.
        if (::mkdir(to.constData(), 0700) != 0)
            throw errno;
        made = true;
        DIR* dir = ::opendir(from.constData());
        if (!dir)
            throw errno;
        // The names are collected and the folder closed before the recursion, so a deep tree does
        // not hold one open descriptor per level.
        std::vector<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        for (const QByteArray& name : names)
            copyTree(from + '/' + name, to + '/' + name);
        // Creating children changes the folder's modification time, so mode and times are applied
        // last. If the folder cannot be opened here, the copy still succeeds with mode 0700 and
        // new times.
        const UniqueFd fd(::open(to.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd) {
            ::fchmod(fd.get(), st.st_mode & 07777);
            copyTimes(fd.get(), st);
        }
        return;
    }
    // A FIFO is made anew rather than opened, since reading from it would wait for a writer.
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifo(to.constData(), st.st_mode & 07777) != 0)
            throw errno;
        made = true;
        return;
    }
    if (!S_ISREG(st.st_mode))
        throw EINVAL; // sockets and devices are not copied

    // O_NOFOLLOW makes the open fail if the file was swapped for a link after the lstat above.
    const UniqueFd in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        throw errno;
    // O_EXCL turns an existing `to` into EEXIST instead of overwriting it.
    UniqueFd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (!out)
        throw errno;
    made = true;
    bool fallback = false;
    while (!fallback) {
        // Null offsets make the call use and advance both descriptors' own positions. Each pass
        // asks for up to 1 GiB, so a file of 2.5 GiB takes at least three, and 0 means the end of
        // the source.
        const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // These errors mean that this kernel or pair of file systems cannot copy this way. The
            // positions already stand after whatever was copied, so the read and write loop
            // carries on from there.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                fallback = true;
                break;
            }
            throw errno;
        }
    }
    if (fallback) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw errno;
            }
            // write may take less than it is given: with n at 1000 and a first write of 600, the
            // next pass writes the remaining 400.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, n - done);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    throw errno;
                }
                done += w;
            }
        }
    }
    // Times come after the last write, which would change them again.
    copyTimes(out.get(), st);
    // Some file systems report a failed write only at close, so its result decides whether the
    // copy succeeded.
    if (!out.close())
        throw errno;
}

// The path's exact bytes (names that are not UTF-8 arrive as U+DC80..U+DCFF).
QByteArray encoded(const QString& path)
{
    return pellara::encodePath(QDir::cleanPath(path));
}

bool isInside(const QString& child, const QString& parent)
{
    const QString c = QDir::cleanPath(QFileInfo(child).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    // The added slash keeps "/a/bc" from counting as inside "/a/b", and a path does not count as
    // inside itself. The comparison is textual and resolves no links.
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
    // copyTree creates `to` before it lists `from`, so a folder copied into itself would find its
    // own output and keep descending.
    if (isInside(to, from))
        fail(verb, from, EINVAL);
    const QByteArray src = encoded(from);
    const QByteArray dst = encoded(to);
    struct stat st { };
    if (::lstat(src.constData(), &st) != 0)
        fail(verb, from, errno);
    bool created = false;
    try {
        copyTree(src, dst, &created);
    } catch (int error) {
        // When `to` already existed, created is still false and that item is left alone.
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
    // Cleaning drops a trailing slash, so "/home/u/docs/" yields the name "docs" after the last
    // slash below.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::string item = pellara::encodePath(absolute).toStdString();
    struct stat st { };
    if (::lstat(item.c_str(), &st) != 0)
        fail(verb, path, errno);
    const std::string home = pellara::encodePath(QDir::homePath()).toStdString();
    // The device number comes from lstat, so for a link it is that of the link, not of its target.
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
    // The move goes first: if it throws, the .trashinfo is still there and the item can be
    // restored later.
    moveItem(trashedPath, to);
    ::unlink(info.c_str());
}

void moveItem(const QString& from, const QString& to)
{
    const QString verb = QStringLiteral("mover");
    requireArguments(verb, from, to);
    const QByteArray src = encoded(from);
    const QByteArray dst = encoded(to);
    // RENAME_NOREPLACE makes the check for an existing `to` and the rename one atomic step.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // EINVAL has two causes, a file system that lacks the flag or a folder moved into itself;
    // isInside singles out the second, which must fail.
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
    copyOrUndo(verb, from, to);
    // The original goes only after a complete copy. If its removal fails, the copy stays at `to`
    // and the error names this step instead of the move.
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
