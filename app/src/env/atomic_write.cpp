/*
 * Replaces and copies files so that a crash or a failed call leaves either the old content or the
 * new. writeAtomically fills a temporary sibling, syncs it and renames it into place, while
 * writePrivateCopy creates its target directly and removes it on failure. A rename replaces a link
 * rather than following it, and ignores whether the old file was writable, so callers run
 * resolveLinks and checkWritable first.
 */
#include "env/atomic_write.h"

#include "common/unique_fd.h"
#include "env/env_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

using common::UniqueFd;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

const QString writeFailed = QStringLiteral("Não consegui gravar ");

// write may take fewer bytes than asked: if 4 of 10 go out, the next round sends the remaining 6.
// On false, errno still holds the reason for the caller.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// The name stays in the target's own folder because rename cannot cross filesystems. A 64-bit
// number needs at most 13 digits in base 36, the length removeStaleTemps accepts; for .zshrc the
// name begins with "..zshrc.pellara-".
QString siblingTempName(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".pellara-")
        + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// Temporary siblings of `path` left by a write that was killed before its rename: our own
// pattern, regular files of this user, untouched for a minute (so a write under way elsewhere
// keeps its file).
void removeStaleTemps(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".pellara-");
    static const QRegularExpression suffix(QStringLiteral("^[0-9a-z]{1,13}$"));
    const QDir folder(info.absolutePath());
    const QStringList names
        = folder.entryList({ prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString& name : names) {
        if (!suffix.match(name.mid(prefix.size())).hasMatch())
            continue;
        const QByteArray file = native(folder.filePath(name));
        // lstat describes the entry itself, so a symbolic link with a matching name is left alone.
        struct stat st { };
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
            && now - st.st_mtime > 60)
            ::unlink(file.constData());
    }
}

} // namespace

QString resolveLinks(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // A cycle of links never reaches a plain name and ends in ELOOP after 40 rounds.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        char target[4096];
        const ssize_t n = ::readlink(native(current).constData(), target, sizeof target - 1);
        if (n < 0)
            throw EnvFileError::fromErrno(QStringLiteral("Não consegui seguir o link ") + current, current, errno);
        // readlink adds no terminator, so the length comes from n. A link /home/u/.zshrc to
        // dotfiles/zshrc leads to /home/u/dotfiles/zshrc.
        const QString link = QFile::decodeName(QByteArray(target, n));
        current = QDir::cleanPath(QDir::isAbsolutePath(link) ? link : info.absolutePath() + QLatin1Char('/') + link);
    }
    throw EnvFileError::fromErrno(QStringLiteral("Não consegui seguir o link ") + path, path, ELOOP);
}

void writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode)
{
    removeStaleTemps(path);
    QString temp;
    int fd = -1;
    // Only a name already taken is worth another random name; other errors end the loop with errno
    // intact.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = siblingTempName(path);
        // 0666 lets the process umask decide a new file's mode, as for any file it creates.
        fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EnvFileError::fromErrno(writeFailed + path, path, errno);

    UniqueFd file(fd);
    // The error comes in as an argument because close and unlink may overwrite errno before the
    // exception is built.
    const auto failWith = [&](int error) {
        file.close();
        ::unlink(native(temp).constData());
        throw EnvFileError::fromErrno(writeFailed + path, path, error);
    };
    // fchmod sets the old file's exact mode, which the umask could have narrowed at open, and does
    // so before any content is written.
    if (mode != static_cast<mode_t>(-1) && ::fchmod(fd, mode & 07777) != 0)
        failWith(errno);
    if (!writeAll(fd, bytes))
        failWith(errno);
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(fd) != 0)
        failWith(errno);
    // Some filesystems report a failed write only at close, so this too must succeed before the
    // rename.
    if (!file.close())
        failWith(errno);
    if (::rename(native(temp).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(temp).constData());
        throw EnvFileError::fromErrno(writeFailed + path, path, error);
    }
    // The rename is durable once the folder is synced; the new content already is.
    const int folder = ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, as the new file already stands under its name.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void checkWritable(const QString& path)
{
    // Without O_TRUNC the content stays untouched, and O_NONBLOCK keeps a pipe without a reader
    // from hanging the call.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EnvFileError::fromErrno(writeFailed + path, path, errno);
    ::close(fd);
}

void makePrivateFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    QString current = clean;
    while (!current.isEmpty() && current != QLatin1String("/") && !QFileInfo::exists(current)) {
        // Prepending puts parents first: with only /h present, /h/a/b gives /h/a and then /h/a/b.
        missing.prepend(current);
        current = QFileInfo(current).absolutePath();
    }
    for (const QString& dir : missing) {
        // EEXIST is accepted because another process may have made the folder meanwhile; the isDir
        // check below catches a plain file in its place.
        if (::mkdir(native(dir).constData(), 0700) != 0 && errno != EEXIST)
            throw EnvFileError::fromErrno(QStringLiteral("Não consegui criar a pasta ") + dir, dir, errno);
        // mkdir applies the umask, which could only narrow 0700; make sure it is exactly that.
        ::chmod(native(dir).constData(), 0700);
    }
    if (!QFileInfo(clean).isDir())
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui criar a pasta ") + clean, clean, ENOTDIR);
}

bool writePrivateCopy(const QString& path, const QByteArray& bytes)
{
    const QString failed = QStringLiteral("Não consegui fazer a cópia de segurança em ");
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Not an error: the caller can pick another name and try again.
    if (fd < 0 && errno == EEXIST)
        return false;
    if (fd < 0)
        throw EnvFileError::fromErrno(failed + path, path, errno);
    UniqueFd file(fd);
    const auto failWith = [&](int error) {
        file.close();
        ::unlink(native(path).constData());
        throw EnvFileError::fromErrno(failed + path, path, error);
    };
    // Evaluation stops at the first failing call, so errno belongs to that one.
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        failWith(errno);
    if (!file.close())
        failWith(errno);
    return true;
}

} // namespace pellara
