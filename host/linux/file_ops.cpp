/*
 * Trashes, restores, moves and copies items with direct Linux calls, and reports failures that
 * stop the work as AppError with a message for the user. A move is first tried as a rename that
 * refuses to overwrite, and becomes a copy followed by removal of the original only across file
 * systems. Trashing picks a Trash on the item's own file system so that a rename is enough, and
 * restoring is a move followed by dropping the record. Inside the copy, errors travel as thrown
 * errno integers until copyOrUndo removes the partial result and turns them into AppError.
 */
#include "linux/file_ops.h"

#include "core/app_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

using pellara::AppError;

namespace {

// Turns the common errno values into messages for the user; the others get the C library's own
// text.
QString describeErrno(int error)
{
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("Já existe um item com esse nome no destino.");
    case ENOENT:
        return QStringLiteral("O item não existe.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permissão negada.");
    case ENOSPC:
        return QStringLiteral("Não há espaço suficiente no disco.");
    case EROFS:
        return QStringLiteral("O disco é somente leitura.");
    case ENOTDIR:
        return QStringLiteral("Uma parte do caminho não é uma pasta.");
    case EINVAL:
        return QStringLiteral("Operação inválida para esse item.");
    case ENAMETOOLONG:
        return QStringLiteral("O nome é longo demais.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

[[noreturn]] void fail(const QString& verb, const QString& path, int error)
{
    // The three values go through one arg call, so a file name that itself contains "%3" is not
    // expanded again.
    throw AppError(
        QStringLiteral("Não foi possível %1 “%2”: %3").arg(verb, QFileInfo(path).fileName(), describeErrno(error)));
}

// Owns one descriptor and closes it on every way out, including throws. Setting fd to -1 tells the
// destructor that it is already closed.
struct Fd {
    int fd = -1;
    explicit Fd(int f)
        : fd(f)
    {
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Removes a tree without following links. Returns 0 or an errno value.
int removeTree(const QByteArray& path)
{
    // Not following links here means a link is itself unlinked and its target stays.
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.constData()) == 0 ? 0 : errno;
    // FTW_DEPTH visits the contents before their folder, so each rmdir meets an emptied folder.
    // FTW_PHYS keeps the walk from passing through links. The first failed removal returns -1,
    // which stops the walk with errno still set, and what is already gone stays gone.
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
    // futimens expects the access time first and the modification time second. Its result is
    // ignored, so a file system that refuses times does not fail the copy.
    const timespec times[2] = { st.st_atim, st.st_mtim };
    ::futimens(fd, times);
}

// Copies one level and below. Throws an errno value; everything it made under `to` is
// left for the caller to remove (it created `to` itself, exclusively).
void copyTree(const QByteArray& from, const QByteArray& to, bool* created = nullptr)
{
    bool ignored = false;
    // Set only after `to` has been made by this call. If `to` already existed the flag stays
    // false, and copyOrUndo leaves the existing item alone. Recursive calls pass no flag, because
    // removing the top item also removes everything below it.
    bool& made = created ? *created : ignored;
    struct stat st { };
    if (::lstat(from.constData(), &st) != 0)
        throw errno;
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report a size of 0 for links, so PATH_MAX is used then. readlink adds
        // no terminator, hence the spare byte: a 10-byte target gets an 11-byte buffer.
        std::vector<char> target(st.st_size > 0 ? st.st_size + 1 : PATH_MAX);
        const ssize_t n = ::readlink(from.constData(), target.data(), target.size() - 1);
        if (n < 0)
            throw errno;
        target[n] = '\0';
        // The link text is copied as it is, so a relative link is resolved from its new place.
        if (::symlink(target.data(), to.constData()) != 0)
            throw errno;
        made = true;
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder starts as 0700 so that children can be created even when the source is
        // read-only, such as 0555. The real mode is set once the folder is full.
        if (::mkdir(to.constData(), 0700) != 0)
            throw errno;
        made = true;
        DIR* dir = ::opendir(from.constData());
        if (!dir)
            throw errno;
        // Names are gathered and the stream closed before recursing, so a deep tree does not hold
        // one open descriptor per level.
        std::vector<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        for (const QByteArray& name : names)
            copyTree(from + '/' + name, to + '/' + name);
        // Mode and times come last: creating children would change the modification time, and a
        // read-only mode would block them. If the folder cannot be opened, it keeps 0700 and the
        // copy still succeeds.
        Fd fd(::open(to.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.fd >= 0) {
            ::fchmod(fd.fd, st.st_mode & 07777);
            copyTimes(fd.fd, st);
        }
        return;
    }
    // A pipe is made anew rather than opened, since opening one for reading would wait for a
    // writer.
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifo(to.constData(), st.st_mode & 07777) != 0)
            throw errno;
        made = true;
        return;
    }
    if (!S_ISREG(st.st_mode))
        throw EINVAL; // sockets and devices are not copied

    Fd in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0)
        throw errno;
    // O_EXCL makes an existing destination fail with EEXIST instead of being overwritten. The mode
    // given here is still reduced by the process umask.
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
    if (out.fd < 0)
        throw errno;
    made = true;
    bool fallback = false;
    while (!fallback) {
        // Null offsets make the call use and advance the positions of both descriptors. Each call
        // asks for at most 1 GiB, so a 2.5 GiB file needs at least three copying calls before the
        // one that returns 0 at the end.
        const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // These errors mean that the kernel or file system cannot do this kind of copy, not
            // that the data is bad. Plain reads and writes then go on from the positions already
            // reached.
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
            const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw errno;
            }
            // write may accept fewer bytes than asked, so the loop goes on from `done` until the
            // whole block is out.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.fd, buffer.data() + done, n - done);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    throw errno;
                }
                done += w;
            }
        }
    }
    // Comes after the last write, which would otherwise set a new modification time.
    copyTimes(out.fd, st);
    // Some file systems report delayed write errors only at close, so the result counts as part of
    // the copy. The descriptor is marked as closed in both cases to keep the destructor from
    // closing it twice.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        throw errno;
    }
    out.fd = -1;
}

QByteArray encoded(const QString& path)
{
    // Cleaning drops a trailing slash; with it, lstat on "link/" would look at the target instead
    // of the link.
    return QFile::encodeName(QDir::cleanPath(path));
}

struct Trash {
    QString folder; // holds files/ and info/; empty when the item has none
    QString recordedPath; // the Path= of the .trashinfo
};

QString dataHome()
{
    const QString env = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // A relative or unset XDG_DATA_HOME is ignored in favour of the default under the home folder.
    if (QDir::isAbsolutePath(env))
        return QDir::cleanPath(env);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// The home Trash when the item is on its file system, else $topdir/.Trash-$uid on the
// item's own (the freedesktop rules); never a Trash that would need a copy.
Trash trashFor(const QString& absolute, dev_t device)
{
    const QString home = dataHome() + QStringLiteral("/Trash");
    QString probe = home;
    struct stat st { };
    // The Trash may not exist yet, so the nearest existing ancestor tells which file system it
    // would be on.
    while (::stat(QFile::encodeName(probe).constData(), &st) != 0 && probe != QLatin1String("/"))
        probe = QFileInfo(probe).absolutePath();
    if (st.st_dev == device && !absolute.startsWith(home + QLatin1Char('/')))
        return { home, absolute };

    // Climb to the top of the item's file system.
    QString top = QFileInfo(absolute).absolutePath();
    // For /media/disk/docs/a.txt on a disk mounted at /media/disk, the climb goes from docs to
    // /media/disk and stops there because /media is another device. The record then holds
    // "docs/a.txt", relative to that top.
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        if (parent == top || ::stat(QFile::encodeName(parent).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    const QString prefix = top == QLatin1String("/") ? top : top + QLatin1Char('/');
    const QString uid = QString::number(::getuid());
    // An admin-made $topdir/.Trash (sticky, not a link) holds one folder per user.
    const QString shared = prefix + QStringLiteral(".Trash");
    struct stat sharedSt { };
    if (::lstat(QFile::encodeName(shared).constData(), &sharedSt) == 0 && S_ISDIR(sharedSt.st_mode)
        && (sharedSt.st_mode & S_ISVTX))
        return { shared + QLatin1Char('/') + uid, absolute.mid(prefix.size()) };
    return { prefix + QStringLiteral(".Trash-") + uid, absolute.mid(prefix.size()) };
}

bool isInside(const QString& child, const QString& parent)
{
    const QString c = QDir::cleanPath(QFileInfo(child).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    // The added slash keeps /a/bc from counting as inside /a/b; a path is not inside itself
    // either. Only the text of the paths is compared, so links are not resolved.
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
    // copyTree makes the destination before listing the source, so a folder copied into itself
    // would find its own copy and go down without end.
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
        if (created)
            removeTree(dst);
        fail(verb, from, error);
    }
}

} // namespace

// Returns the path that the item ends up with in the Trash, which may carry a number.
QString trashItem(const QString& path)
{
    const QString verb = QStringLiteral("mover para o Lixo");
    if (path.isEmpty())
        throw AppError(QStringLiteral("Não foi possível mover para o Lixo: caminho vazio."));
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray item = QFile::encodeName(absolute);
    struct stat st { };
    if (::lstat(item.constData(), &st) != 0)
        fail(verb, path, errno);
    const Trash trash = trashFor(absolute, st.st_dev);
    if (trash.folder.isEmpty())
        fail(verb, path, EXDEV);
    const QByteArray files = QFile::encodeName(trash.folder + QStringLiteral("/files"));
    const QByteArray info = QFile::encodeName(trash.folder + QStringLiteral("/info"));
    // The Trash itself comes first because mkdir makes one level only. Folders that already exist
    // are used as they are.
    for (const QByteArray& folder : { QFile::encodeName(trash.folder), files, info }) {
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            fail(verb, path, errno);
    }

    // Encoding turns "docs/a b.txt" into "docs/a%20b.txt" and keeps a line break in a name from
    // splitting the record; slashes stay readable.
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(trash.recordedPath, "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1()
        + "\n";
    const QFileInfo itemInfo(absolute);
    // The number goes before the last suffix: "notes.tar.gz" becomes "notes.tar 1.gz". A name like
    // ".bashrc" has an empty base, so the whole name is the stem and it becomes ".bashrc 1".
    const QString stem = itemInfo.completeBaseName().isEmpty() ? itemInfo.fileName() : itemInfo.completeBaseName();
    const QString suffix = itemInfo.completeBaseName().isEmpty() || itemInfo.suffix().isEmpty()
        ? QString()
        : QLatin1Char('.') + itemInfo.fileName().mid(itemInfo.completeBaseName().size() + 1);
    for (int n = 0; n < 10000; ++n) {
        const QString name = n == 0 ? itemInfo.fileName() : QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(suffix);
        const QByteArray target = files + '/' + QFile::encodeName(name);
        const QByteArray claimPath = info + '/' + QFile::encodeName(name) + ".trashinfo";
        struct stat taken { };
        if (::lstat(target.constData(), &taken) == 0)
            continue;
        // The name is ours once its .trashinfo has been created exclusively.
        Fd claim(::open(claimPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (claim.fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(verb, path, errno);
        }
        if (::write(claim.fd, record.constData(), record.size()) != record.size()) {
            const int error = errno;
            ::unlink(claimPath.constData());
            fail(verb, path, error);
        }
        // RENAME_NOREPLACE covers an item that appeared under this name after the lstat above. It
        // then fails with EEXIST, the claim is dropped and the next number is tried.
        if (::renameat2(AT_FDCWD, item.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return QFile::decodeName(target);
        // Saved first because unlink may change errno.
        const int error = errno;
        ::unlink(claimPath.constData());
        if (error != EEXIST)
            fail(verb, path, error);
    }
    fail(verb, path, EEXIST);
}

void untrashItem(const QString& trashedPath, const QString& to)
{
    const QString verb = QStringLiteral("restaurar");
    requireArguments(verb, trashedPath, to);
    const QFileInfo trashed(QDir::cleanPath(trashedPath));
    const QDir filesDir = trashed.dir();
    // The record is found from the item's place: T/files/a.txt belongs to T/info/a.txt.trashinfo.
    // A path outside a "files" folder has no such partner and is refused.
    if (filesDir.dirName() != QLatin1String("files"))
        fail(verb, trashedPath, EINVAL);
    const QString info = QDir::cleanPath(
        filesDir.absolutePath() + QStringLiteral("/../info/") + trashed.fileName() + QStringLiteral(".trashinfo"));
    // The move comes first and throws on failure, so the record goes only once the item is back in
    // place.
    moveItem(trashedPath, to);
    ::unlink(QFile::encodeName(info).constData());
}

void moveItem(const QString& from, const QString& to)
{
    const QString verb = QStringLiteral("mover");
    requireArguments(verb, from, to);
    const QByteArray src = encoded(from);
    const QByteArray dst = encoded(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    // EINVAL has two meanings here: the file system does not know the flag, or a folder is being
    // moved into itself. isInside tells them apart, and the second case goes on to the error
    // below.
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
    // The original is removed only after the copy is complete. If that removal fails, the finished
    // copy stays and the message names the original as the problem.
    copyOrUndo(verb, from, to);
    if (const int removeError = removeTree(src))
        fail(QStringLiteral("remover o original de"), from, removeError);
}

void copyItem(const QString& from, const QString& to)
{
    const QString verb = QStringLiteral("copiar");
    requireArguments(verb, from, to);
    // An existing destination fails here, because copyTree creates each item exclusively.
    copyOrUndo(verb, from, to);
}

} // namespace host
