#include "env/env_files.h"

#include "common/unique_fd.h"
#include "env/atomic_write.h"
#include "env/env_errors.h"
#include "platform/shell_quote.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara {

namespace {

const QString staleLine = QStringLiteral("O arquivo mudou desde que esta tela abriu. Atualize e tente de novo.");

struct FileContent {
    bool exists = false;
    QByteArray bytes;
    mode_t mode = static_cast<mode_t>(-1);
};

// The whole content of `path` (links followed); exists false when there is no such file.
FileContent readWhole(const QString& path)
{
    FileContent content;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return content;
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui ler ") + path, path, errno);
    }
    const common::UniqueFd closer(fd);
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui ler ") + path, path, errno);
    if (S_ISDIR(info.st_mode))
        return content; // a folder is no start-up file; writing one over it fails
    if (!S_ISREG(info.st_mode))
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui ler ") + path, path, EINVAL);
    content.exists = true;
    content.mode = info.st_mode & 07777;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EnvFileError::fromErrno(QStringLiteral("Não consegui ler ") + path, path, errno);
        }
        if (n == 0)
            break;
        content.bytes.append(chunk, n);
    }
    return content;
}

// Strict UTF-8 (an incomplete sequence at the end is an error too); a leading byte-order
// mark is kept so that writing back gives the same bytes.
QString decodeUtf8(const QByteArray& bytes, const QString& path)
{
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EnvFileError(QStringLiteral("Não consegui ler ") + path, path,
            QStringLiteral("o arquivo não é texto UTF-8 válido e não foi alterado"));
    return text;
}

QByteArray encodeUtf8(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// Local time as 2026-03-01T09-15-30.250417 (microseconds only when not zero).
QString backupTimestamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    const int fraction = static_cast<int>(micros % 1000000);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    QString text = QStringLiteral("%1-%2-%3T%4-%5-%6.%7")
                       .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'))
                       .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_hour, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_min, 2, 10, QLatin1Char('0'))
                       .arg(local.tm_sec, 2, 10, QLatin1Char('0'))
                       .arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    if (fraction % 1000 != 0)
        text += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

QString exportLine(bool enabled, const QString& name, const QString& value)
{
    return (enabled ? QString() : envOffMarker) + QStringLiteral("export ") + name + QLatin1Char('=') + value;
}

} // namespace

const QStringList& EnvFiles::files()
{
    static const QStringList names { QStringLiteral(".zshenv"), QStringLiteral(".zprofile"), QStringLiteral(".zshrc"),
        QStringLiteral(".zlogin") };
    return names;
}

QList<EnvVar> EnvFiles::read() const
{
    QList<EnvVar> vars;
    for (const QString& file : files()) {
        const QString path = _home + QLatin1Char('/') + file;
        const FileContent content = readWhole(path);
        if (!content.exists)
            continue;
        const QStringList lines = decodeUtf8(content.bytes, path).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (auto var = parseEnvLine(file, i, lines[i]))
                vars.append(std::move(*var));
    }
    return vars;
}

void EnvFiles::_check(const QString& name, const QString& value)
{
    if (!validName(name))
        throw EnvFormatError(QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número."));
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw EnvFormatError(QStringLiteral("O valor precisa caber em uma linha."));
}

void EnvFiles::_rewrite(const QString& file, const Edit& edit) const
{
    if (!files().contains(file))
        throw EnvArgumentError(QStringLiteral("O arquivo ") + file + QStringLiteral(" não é um dos arquivos do zsh."));
    const QString real = resolveLinks(_home + QLatin1Char('/') + file);
    const FileContent content = readWhole(real);
    QStringList lines = decodeUtf8(content.bytes, real).split(QLatin1Char('\n'));
    edit(lines);
    const QByteArray updated = encodeUtf8(lines.join(QLatin1Char('\n')));
    if (content.exists) {
        checkWritable(real);
        makePrivateFolder(_backupFolder);
        // Two copies within one microsecond would share a name: take a new time for the second.
        for (int attempt = 0;; ++attempt) {
            const QString copy = _backupFolder + QLatin1Char('/') + file + QLatin1Char('.') + backupTimestamp();
            if (writePrivateCopy(copy, content.bytes))
                break;
            if (attempt == 100)
                throw EnvFileError::fromErrno(
                    QStringLiteral("Não consegui fazer a cópia de segurança em ") + copy, copy, EEXIST);
        }
    }
    writeAtomically(real, updated, content.mode);
}

void EnvFiles::_replace(const EnvVar& var, const std::optional<QString>& newLine) const
{
    _rewrite(var.file, [&](QStringList& lines) {
        if (var.line < 0 || var.line >= lines.size() || lines[var.line] != var.text)
            throw EnvFormatError(staleLine);
        if (newLine)
            lines[var.line] = *newLine;
        else
            lines.removeAt(var.line);
    });
}

void EnvFiles::add(const QString& file, const QString& name, const QString& value) const
{
    _check(name, value);
    _rewrite(file, [&](QStringList& lines) {
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        lines.append(exportLine(true, name, value));
        lines.append(QString());
    });
}

void EnvFiles::update(const EnvVar& var, const QString& name, const QString& value) const
{
    _check(name, value);
    _replace(var, exportLine(var.enabled, name, value));
}

void EnvFiles::remove(const EnvVar& var) const
{
    _replace(var, std::nullopt);
}

void EnvFiles::setEnabled(const EnvVar& var, bool on) const
{
    _replace(var, exportLine(on, var.name, var.value));
}

void EnvFiles::addToPath(const QString& file, const QString& folder) const
{
    add(file, QStringLiteral("PATH"), singleQuote(folder) + QStringLiteral(":\"$PATH\""));
}

} // namespace pellara
