/*
 * The path functions turn a name into its bytes with encodePath and hand those to POSIX calls,
 * reporting failure through an empty or unopened result.
 */
#include "services/exact_file.h"

#include "core/path_bytes.h"

#include <QMimeDatabase>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace host {

QString canonicalPath(const QString& path)
{
    // Given a null buffer, realpath allocates the result with malloc, hence the free deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(pellara::encodePath(path).constData(), nullptr), &std::free);
    return real ? pellara::decodePath(QByteArray(real.get())) : QString();
}

std::optional<struct stat> statPath(const QString& path)
{
    struct stat st { };
    if (::stat(pellara::encodePath(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

std::unique_ptr<QFile> openExact(const QString& path)
{
    auto file = std::make_unique<QFile>();
    const int fd = ::open(pellara::encodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    // QFile owns the descriptor only once open succeeds; otherwise it has to be closed here.
    if (fd >= 0 && !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    return file;
}

QMimeType mimeTypeOf(const QString& path, QFile* file)
{
    static const QMimeDatabase mimes;
    const QString name = path.section(QLatin1Char('/'), -1);
    if (!file || !file->isOpen())
        return mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Looking at the content moves the read position, so it is put back for the caller's own
    // reading.
    const qint64 at = file->pos();
    const QMimeType mime = mimes.mimeTypeForFileNameAndData(name, file);
    file->seek(at);
    return mime;
}

} // namespace host
