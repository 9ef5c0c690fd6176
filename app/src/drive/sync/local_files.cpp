/*
 * Carries out the file work of syncing on a POSIX file system: hashing and stamping files, storing
 * downloads, and putting them in their place. A download runs through `receive`, which returns a
 * temporary file that the caller then hands to `replaceWith`, `placeNew` or `discard`; `flush`
 * afterwards makes the results durable. Long reads, chunk writes and the sync run on worker
 * threads and are awaited, while renames and folder creation block the caller. Failed system calls
 * mostly become a FileSystemError through `fail`, built from a saved errno. One process-wide fault
 * hook is consulted ahead of chosen calls, on the caller's thread and not in the workers.
 */
#include "local_files.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/sha256.h"

#include <QCoreApplication>
#include <QFile>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara::drive {

namespace {

// A function-local static, built on first use and shared by every LocalFiles; while it is empty,
// `injected` returns 0 and the real call goes ahead.
FaultHook& faultHook()
{
    static FaultHook hook;
    return hook;
}

int injected(FileOp op, const QString& path)
{
    return faultHook() ? faultHook()(op, path) : 0;
}

// Callers take constData() of the returned array inside a single expression, because the pointer
// dies with the temporary.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// `error` is an errno value that the caller must have taken before another call could overwrite
// it. The message is decoded as UTF-8 because the literals hold accented letters.
[[noreturn]] void fail(const char* message, const QString& path, int error)
{
    throw FileSystemError(QString::fromUtf8(message), path, systemText(error));
}

// A download's file and running hash; its chunks are written one after another.
struct Sink {
    int fd = -1;
    Sha256 sha;

    // 0 once `bytes` are written and hashed, else the errno.
    int write(const QByteArray& bytes)
    {
        // A write may take fewer bytes than asked: of 100 bytes, if 60 go out first, the next
        // round starts at offset 60 with 40 left. An interrupted call is simply repeated.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            done += n;
        }
        // Hashed only after the whole chunk is written, so the digest covers exactly the bytes
        // handed to the file, in order.
        sha.add(bytes);
        return 0;
    }
};

// The walk reports a folder as FTW_DP once its content has been visited, so rmdir finds it empty.
// A non-zero return stops the walk and becomes its result.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

} // namespace

void LocalFiles::setFaultHook(FaultHook hook)
{
    faultHook() = std::move(hook);
}

std::optional<QString> hashFile(const QString& path, int* error)
{
    const auto failed = [error](int code) {
        if (error)
            *error = code;
        return std::nullopt;
    };
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; it changes
    // nothing for a regular file.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st { };
    if (fd < 0) {
        const int code = errno;
        // The open can fail on something that does exist, such as a socket or a file without read
        // permission. A second look by path tells these apart: a regular file reports the errno of
        // the open, anything else gives notAFile.
        if (::stat(native(path).constData(), &st) == 0)
            return S_ISREG(st.st_mode) ? failed(code) : std::optional<QString>(notAFile);
        return std::nullopt;
    }
    // Checked on the open descriptor, so the answer concerns the very file about to be read even
    // if the path changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile;
    }
    Sha256 sha;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return failed(code);
        }
        if (n == 0)
            break;
        // Only the first `n` bytes are valid; the rest of the buffer is uninitialized or left from
        // an earlier read.
        sha.add(QByteArrayView(buffer.constData(), n));
    }
    ::close(fd);
    return sha.hex();
}

LocalFiles::LocalFiles(QString root)
    : root(std::move(root))
{
}

QString LocalFiles::full(const QString& rel) const
{
    return root + QLatin1Char('/') + rel;
}

// Follows links, so a link whose target is missing counts as absent.
bool LocalFiles::exists(const QString& rel) const
{
    struct stat st { };
    return ::stat(native(full(rel)).constData(), &st) == 0;
}

QCoro::Task<std::optional<QString>> LocalFiles::hash(QString rel) const
{
    const QString path = full(rel);
    if (const int error = injected(FileOp::read, path))
        fail("não foi possível ler o arquivo", path, error);
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<std::pair<std::optional<QString>, int>> work = QtConcurrent::run([path] {
        // The digest and the errno travel back together, since a missing file and an unreadable
        // one both give no digest; only the second has a non-zero error.
        int error = 0;
        std::optional<QString> digest = hashFile(path, &error);
        return std::pair { digest, error };
    });
    const auto [digest, error] = co_await settled(std::move(work));
    if (error)
        fail("não foi possível ler o arquivo", path, error);
    co_return digest;
}

std::optional<Stamp> LocalFiles::stamp(const QString& rel) const
{
    struct stat st { };
    if (::stat(native(full(rel)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 5 s and 1999999 ns give 5001. `stamps` must
    // compute the same value, or equal files would compare as different.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return Stamp { qint64(st.st_size), ms };
}

QCoro::Task<QList<std::optional<Stamp>>> LocalFiles::stamps(QStringList rels) const
{
    const QString base = root;
    // The worker gets copies of the root and the list, so it never touches this object.
    QFuture<QList<std::optional<Stamp>>> work = QtConcurrent::run([base, rels] {
        QList<std::optional<Stamp>> out;
        out.reserve(rels.size());
        QString openFolder;
        int dir = -1;
        for (const QString& rel : rels) {
            const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
            const QString folder = rel.left(slash);
            // The folder stays open while consecutive paths share it, so a list grouped by folder
            // opens each one once. For "a/b/c.txt" the folder is "a/b" and the name looked up in
            // it is "c.txt".
            if (dir < 0 || folder != openFolder) {
                if (dir >= 0)
                    ::close(dir);
                openFolder = folder;
                dir = ::open(native(base + QLatin1Char('/') + folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }
            struct stat st { };
            if (dir < 0 || ::fstatat(dir, native(rel.mid(slash + 1)).constData(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
                // A path without a stamp still takes its slot, so result i always belongs to path
                // i.
                out.append(std::nullopt);
                continue;
            }
            out.append(Stamp { qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 });
        }
        if (dir >= 0)
            ::close(dir);
        return out;
    });
    QList<std::optional<Stamp>> found = co_await settled(std::move(work));
    co_return found;
}

void LocalFiles::ensureFolder(const QString& rel) const
{
    QString prefix = root;
    for (const QString& segment : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + segment;
        struct stat st { };
        if (::stat(native(prefix).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            throw FileSystemError(QStringLiteral("já existe algo que não é uma pasta"), prefix);
        }
        int error = injected(FileOp::makeFolder, prefix);
        // EEXIST is tolerated because something else may create the folder between the stat and
        // the mkdir; the stat that follows decides whether it really is a folder. A dangling link
        // also ends there, as an error.
        if (!error && ::mkdir(native(prefix).constData(), 0755) != 0 && errno != EEXIST)
            error = errno;
        if (error)
            fail("não foi possível criar a pasta", prefix, error);
        if (::stat(native(prefix).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw FileSystemError(QStringLiteral("já existe algo que não é uma pasta"), prefix);
    }
}

QCoro::Task<Received> LocalFiles::receive(ByteStream& stream, std::function<bool()> stop, QString checksum, qint64 size)
{
    ensureFolder(QStringLiteral(".pellara/tmp"));
    // The process id and the counter make the name, for example "4242-0.part" and then
    // "4242-1.part". The counter moves on before the first suspension, so overlapping calls on
    // this object get different files.
    const QString path
        = full(QStringLiteral(".pellara/tmp/%1-%2.part").arg(QCoreApplication::applicationPid()).arg(counter));
    ++counter;
    if (const int error = injected(FileOp::openWrite, path))
        fail("não foi possível gravar o arquivo", path, error);
    // The file and its running hash, shared with the worker that writes and hashes each chunk
    // while the next one arrives (so the UI thread only moves bytes).
    auto sink = std::make_shared<Sink>();
    // O_TRUNC clears a leftover of the same name, and O_NOFOLLOW refuses a link standing there
    // instead of writing through it.
    sink->fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (sink->fd < 0)
        fail("não foi possível gravar o arquivo", path, errno);
    QFuture<int> writing; // errno of the chunk being written, 0 once it is
    std::exception_ptr failure;
    QString digest;
    try {
        qint64 count = 0;
        for (;;) {
            // The next chunk is fetched while the previous one is still being written. That write
            // is awaited before another starts, so at most one worker uses the sink, which
            // therefore needs no lock, and at the end of the stream the hash is already complete.
            std::optional<QByteArray> chunk = co_await stream.next();
            if (writing.isValid()) {
                QFuture<int> written = std::exchange(writing, QFuture<int>());
                if (const int error = co_await settled(std::move(written)))
                    fail("não foi possível gravar o arquivo", path, error);
            }
            if (!chunk)
                break;
            if (stop())
                throw SyncCancelled();
            if (const int error = injected(FileOp::write, path))
                fail("não foi possível gravar o arquivo", path, error);
            count += chunk->size();
            // Must come after the count, since the chunk is moved away here. The shared pointer
            // keeps the sink alive for as long as the worker runs.
            writing = QtConcurrent::run([sink, bytes = std::move(*chunk)] { return sink->write(bytes); });
        }
        digest = sink->sha.hex();
        // With a checksum the size is not compared. Without one only the length counts: chunks of
        // 6 and 3 bytes against a size of 10 fail.
        if (checksum.isEmpty() ? count != size : digest != checksum)
            throw FormatError(QStringLiteral("o conteúdo baixado não confere com o da nuvem"));
        // The descriptor is set to -1 before the result is known, so the cleanup below cannot
        // close it a second time. The close is checked because a file system may report a delayed
        // write error only here.
        const int closed = ::close(std::exchange(sink->fd, -1));
        if (closed != 0)
            fail("não foi possível gravar o arquivo", path, errno);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and the cleanup
        // has to wait for the worker.
        failure = std::current_exception();
    }
    if (failure) {
        // The chunk still being written ends before the file goes.
        if (writing.isValid()) {
            QFuture<int> written = std::exchange(writing, QFuture<int>());
            try {
                // An error from this last write is dropped; the first failure is the one reported.
                co_await settled(std::move(written));
            } catch (...) {
            }
        }
        if (sink->fd >= 0)
            ::close(std::exchange(sink->fd, -1));
        ::unlink(native(path).constData());
        std::rethrow_exception(failure);
    }
    co_return Received { path, digest };
}

// The rename swaps the file in one step, so a reader sees the old content or the new, never a
// mixture. The folder of `rel` must already exist; on failure the temporary file stays for the
// caller to discard.
void LocalFiles::replaceWith(const QString& temporary, const QString& rel) const
{
    const QString target = full(rel);
    int error = injected(FileOp::rename, target);
    if (!error && ::rename(native(temporary).constData(), native(target).constData()) != 0)
        error = errno;
    if (error)
        fail("não foi possível pôr o arquivo no lugar", target, error);
}

bool LocalFiles::placeNew(const QString& temporary, const QString& rel) const
{
    const QString target = full(rel);
    int error = injected(FileOp::rename, target);
    // RENAME_NOREPLACE makes the check and the rename a single step, so a file that appears at the
    // last moment is not overwritten. When the result is false the temporary file is still there.
    if (!error
        && ::renameat2(AT_FDCWD, native(temporary).constData(), AT_FDCWD, native(target).constData(), RENAME_NOREPLACE)
            != 0)
        error = errno;
    if (error == EEXIST)
        return false;
    if (error)
        fail("não foi possível pôr o arquivo no lugar", target, error);
    return true;
}

void LocalFiles::move(const QString& from, const QString& to) const
{
    const QString source = full(from);
    const QString target = full(to);
    int error = injected(FileOp::rename, target);
    if (!error
        && ::renameat2(AT_FDCWD, native(source).constData(), AT_FDCWD, native(target).constData(), RENAME_NOREPLACE)
            != 0)
        error = errno;
    if (error == EEXIST) {
        // Only the same file under another letter case may stand there.
        struct stat a {
        }, b {};
        // On a disk that folds case, moving "Foto.jpg" to "foto.jpg" finds the file itself at the
        // target; matching device and inode reveal that, and a plain rename changes the case.
        // Otherwise EEXIST stands and is raised. lstat compares links themselves, not what they
        // point to.
        if (::lstat(native(source).constData(), &a) == 0 && ::lstat(native(target).constData(), &b) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
            error = ::rename(native(source).constData(), native(target).constData()) == 0 ? 0 : errno;
        }
    }
    if (error)
        fail("não foi possível mover o arquivo", target, error);
}

void LocalFiles::discard(const QString& temporary) const
{
    ::unlink(native(temporary).constData());
}

// Compares device and inode, since inode numbers repeat across file systems. Links are followed,
// and the answer is false when either path cannot be examined.
bool LocalFiles::sameFile(const QString& a, const QString& b) const
{
    struct stat sa { }, sb { };
    return ::stat(native(full(a)).constData(), &sa) == 0 && ::stat(native(full(b)).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QCoro::Task<> LocalFiles::flush() const
{
    const QByteArray folder = native(root);
    QFuture<int> work = QtConcurrent::run([folder] {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int error = ::syncfs(fd) == 0 ? 0 : errno;
        ::close(fd);
        return error;
    });
    const int error = co_await settled(std::move(work));
    if (error)
        fail("não foi possível gravar o arquivo", root, error);
}

// Not to be called while a `receive` is under way, because its temporary file would go too.
void LocalFiles::removeTemporaries() const
{
    const QByteArray path = native(full(QStringLiteral(".pellara/tmp")));
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) { // a link or a file in its place: only that goes
        ::unlink(path.constData());
        return;
    }
    // FTW_DEPTH visits content before its folder, FTW_PHYS does not follow links, and FTW_MOUNT
    // stays on the one file system.
    if (::nftw(path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) != 0)
        fail("não foi possível limpar a pasta temporária", full(QStringLiteral(".pellara/tmp")), errno);
}

} // namespace pellara::drive
