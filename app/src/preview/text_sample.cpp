#include "preview/text_sample.h"

#include "common/unique_fd.h"
#include "core/app_error.h"
#include "core/path_bytes.h"

#include <QFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw AppError(
        what + path + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')'));
}

// Length of `bytes` without an incomplete UTF-8 sequence at its end (a read that stopped
// inside a character). Sequences that are wrong for another reason are left for the decoder.
qsizetype withoutPartialCharacter(const char* bytes, qsizetype size)
{
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: keep looking for the lead byte
        const int needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

std::optional<QString> strictUtf8(const char* bytes, qsizetype size)
{
    // Stateless: an incomplete sequence at the end is an error, not input held back.
    // ConvertInitialBom keeps a leading mark as U+FEFF so that exactly one is dropped below.
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes, size));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<TextSample> readSampleNow(const QString& path)
{
    const QByteArray native = encodePath(path);
    struct stat info { };
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;

    // O_NONBLOCK: should the path be swapped for a pipe after the check, opening does not hang.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fail(QStringLiteral("Não consegui abrir "), path, errno);
    const common::UniqueFd closer(fd); // closed on every way out
    struct stat opened { };
    if (::fstat(fd, &opened) != 0)
        fail(QStringLiteral("Não consegui ler "), path, errno);
    if (!S_ISREG(opened.st_mode))
        return std::nullopt;

    QByteArray buffer(sampleLimit, Qt::Uninitialized);
    ssize_t got;
    do {
        got = ::read(fd, buffer.data(), static_cast<size_t>(sampleLimit));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        fail(QStringLiteral("Não consegui ler "), path, errno);
    const qsizetype read = got;
    const char* bytes = buffer.constData();

    if (std::memchr(bytes, 0, static_cast<size_t>(read)) != nullptr)
        return std::nullopt;

    TextSample sample;
    sample.truncated = info.st_size > read;
    qsizetype cut = read;
    if (sample.truncated) {
        const void* lastFeed = ::memrchr(bytes, '\n', static_cast<size_t>(read));
        const qsizetype at = lastFeed ? static_cast<const char*>(lastFeed) - bytes : -1;
        if (at > 0)
            cut = at;
        else
            cut = withoutPartialCharacter(bytes, read);
    }

    if (auto text = strictUtf8(bytes, cut))
        sample.content = std::move(*text);
    else
        sample.content = QString::fromLatin1(bytes, read);
    if (sample.content.startsWith(QChar(0xFEFF)))
        sample.content.remove(0, 1);
    return sample;
}

QFuture<std::optional<TextSample>> readSample(const QString& path)
{
    return QtConcurrent::run([path](QPromise<std::optional<TextSample>>& promise) {
        try {
            promise.addResult(readSampleNow(path));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace pellara
