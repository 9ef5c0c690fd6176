/*
 * Finds, parses and edits environment variables in the start-up files of bash, zsh and fish.
 * read() turns lines into EnvVar records that remember their file, line index and text; update,
 * remove and setEnabled pass such a record to _replace, which checks that the line still matches.
 * These edits and add() meet in _rewrite, where the file is read again, changed in memory, backed
 * up and replaced. Any edit can shift line indexes, so records should be read anew after one. A
 * separate group of functions picks the file that new variables and PATH folders should go to.
 */
#include "env/env_files.h"

#include "common/unique_fd.h"
#include "env/atomic_write.h"
#include "env/env_errors.h"
#include "platform/shell_quote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
    // Stays -1 when there is no file, which writeAtomically takes as the default mode for a new
    // one.
    mode_t mode = static_cast<mode_t>(-1);
};

// The whole content of `path` (links followed); exists false when there is no such file.
FileContent readWhole(const QString& path)
{
    FileContent content;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the regular-file
    // test below then refuses the pipe. O_NOCTTY keeps a terminal device from becoming the
    // controlling terminal.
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
    // Keeps the permission bits and drops the file type, so that _rewrite can give the new file
    // the mode of the old one.
    content.mode = info.st_mode & 07777;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal interrupted the read before any byte came; it is tried again, not reported
            // as a failure.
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

// Adds no byte-order mark of its own: one that decodeUtf8 kept is already in the text and is
// written back once.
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
    // The fraction is written in two halves of three digits: 250417 gives "250" here and "417"
    // below, while 250000 ends as ".250".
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

// fishConfD lies under fishFolder, so the prefix test in syntaxOf covers config.fish and the
// conf.d files alike.
const QString fishFolder = QStringLiteral(".config/fish/");
const QString fishConfD = QStringLiteral(".config/fish/conf.d/");

// A line that sources ~/.bashrc: ". ~/.bashrc", "source "$HOME/.bashrc"", Debian's
// `. "$HOME/.bashrc"` inside its if.
bool sourcesBashrc(const QString& text)
{
    // No "#" may stand between the start of a line and the command, so "# . ~/.bashrc" does not
    // count. The command must open a line or follow a space or shell separator: "[ -f ~/.bashrc ]
    // && . ~/.bashrc" matches by the space before the second dot.
    static const QRegularExpression source(QStringLiteral(R"(^[^#]*(^|[\s;&|({])(\.|source)\s+\S*\.bashrc\b)"),
        QRegularExpression::MultilineOption);
    return source.match(text).hasMatch();
}

} // namespace

const QStringList& EnvFiles::shellFiles(EnvShell shell)
{
    static const QStringList bash { QStringLiteral(".bash_profile"), QStringLiteral(".bash_login"),
        QStringLiteral(".profile"), QStringLiteral(".bashrc") };
    static const QStringList zsh { QStringLiteral(".zshenv"), QStringLiteral(".zprofile"), QStringLiteral(".zshrc"),
        QStringLiteral(".zlogin") };
    static const QStringList fish { QStringLiteral(".config/fish/config.fish") };
    switch (shell) {
    case EnvShell::bash:
        return bash;
    case EnvShell::zsh:
        return zsh;
    case EnvShell::fish:
        return fish;
    }
    // Reached only by a value outside the enum, as the cases above cover its three shells.
    return zsh;
}

QStringList EnvFiles::files() const
{
    QList<EnvShell> order { _shell };
    for (EnvShell other : { EnvShell::bash, EnvShell::zsh, EnvShell::fish })
        if (other != _shell)
            order.append(other);
    QStringList names;
    for (EnvShell shell : order) {
        if (shell == EnvShell::fish) {
            // A missing conf.d folder gives an empty list. The fixed names added below are not
            // checked for existence; read() skips the absent ones.
            const QStringList confD = QDir(_home + QLatin1Char('/') + fishConfD)
                                          .entryList({ QStringLiteral("*.fish") }, QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString& name : confD)
                names.append(fishConfD + name);
        }
        names += shellFiles(shell);
    }
    return names;
}

bool EnvFiles::isKnownFile(const QString& file)
{
    for (EnvShell shell : { EnvShell::bash, EnvShell::zsh, EnvShell::fish })
        if (shellFiles(shell).contains(file))
            return true;
    if (!file.startsWith(fishConfD))
        return false;
    const QString name = file.mid(fishConfD.size());
    // A size above 5 rules out a bare ".fish", and the ban on "/" rules out subfolders and paths
    // such as "../x.fish" that would lead out of conf.d. _rewrite relies on this test before it
    // builds a path.
    return name.endsWith(QLatin1String(".fish")) && name.size() > 5 && !name.contains(QLatin1Char('/'));
}

EnvSyntax EnvFiles::syntaxOf(const QString& file)
{
    return file.startsWith(fishFolder) ? EnvSyntax::fish : EnvSyntax::sh;
}

QString EnvFiles::newFileForBash() const
{
    // The first login file that exists decides, even an empty one, and later ones are not looked
    // at, just as bash reads only one. Decoding is lenient here because the text is merely
    // searched: invalid UTF-8 does not throw as it does in read().
    for (const QString& login : { QStringLiteral(".bash_profile"), QStringLiteral(".bash_login"), QStringLiteral(".profile") }) {
        const QString path = resolveLinks(_home + QLatin1Char('/') + login);
        const FileContent content = readWhole(path);
        if (!content.exists)
            continue;
        return sourcesBashrc(QString::fromUtf8(content.bytes)) ? QStringLiteral(".bashrc") : login;
    }
    return QStringLiteral(".bashrc");
}

// The same file serves for new variables and for PATH folders; the dialog offers it first and one
// alternative second.
EnvTargets EnvFiles::bashTargets(const QString& chosen)
{
    if (chosen == QLatin1String(".bashrc"))
        return { chosen, chosen,
            {
                { QStringLiteral(".bashrc"), QStringLiteral(".bashrc   (em todo terminal, recomendado)") },
                { QStringLiteral(".profile"), QStringLiteral(".profile   (ao entrar na sessão)") },
            } };
    return { chosen, chosen,
        {
            { chosen, chosen + QStringLiteral("   (ao entrar na sessão, recomendado)") },
            { QStringLiteral(".bashrc"), QStringLiteral(".bashrc   (em todo terminal interativo)") },
        } };
}

EnvTargets EnvFiles::fallbackTargets(EnvShell shell)
{
    switch (shell) {
    case EnvShell::zsh:
        return { QStringLiteral(".zprofile"), QStringLiteral(".zshrc"),
            {
                { QStringLiteral(".zprofile"), QStringLiteral(".zprofile   (ao abrir o terminal, recomendado)") },
                { QStringLiteral(".zshrc"), QStringLiteral(".zshrc   (em todo terminal interativo)") },
                { QStringLiteral(".zshenv"), QStringLiteral(".zshenv   (sempre, até em scripts)") },
            } };
    case EnvShell::fish: {
        const QString config = shellFiles(EnvShell::fish).front();
        return { config, config, { { config, config + QStringLiteral("   (em todo shell fish, recomendado)") } } };
    }
    case EnvShell::bash:
        break;
    }
    // Assumes .bashrc without looking at the home folder; targets() asks newFileForBash() instead.
    return bashTargets(QStringLiteral(".bashrc"));
}

EnvTargets EnvFiles::targets() const
{
    return _shell == EnvShell::bash ? bashTargets(newFileForBash()) : fallbackTargets(_shell);
}

QList<EnvVar> EnvFiles::read() const
{
    QList<EnvVar> vars;
    for (const QString& file : files()) {
        const QString path = _home + QLatin1Char('/') + file;
        // A missing file is skipped, but one that cannot be read or is not UTF-8 throws and ends
        // the whole read, so callers never get a partial list.
        const FileContent content = readWhole(path);
        if (!content.exists)
            continue;
        const EnvSyntax syntax = syntaxOf(file);
        const QStringList lines = decodeUtf8(content.bytes, path).split(QLatin1Char('\n'));
        // The index counts from zero over the same split on "\n" that _rewrite makes, which lets
        // _replace find the line again.
        for (int i = 0; i < lines.size(); ++i)
            vars += parseEnvLines(file, i, lines[i], syntax);
    }
    return vars;
}

void EnvFiles::_check(const QString& name, const QString& value)
{
    if (!validName(name))
        throw EnvFormatError(QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número."));
    // A line break inside the value would spread the entry over several lines, while edits here
    // work on single lines.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw EnvFormatError(QStringLiteral("O valor precisa caber em uma linha."));
}

void EnvFiles::_rewrite(const QString& file, const Edit& edit) const
{
    if (!isKnownFile(file))
        throw EnvArgumentError(QStringLiteral("O arquivo ") + file + QStringLiteral(" não é um arquivo de início do shell."));
    // Writing to the link's target keeps the link: a rename over the link's own path would put a
    // plain file in its place.
    const QString real = resolveLinks(_home + QLatin1Char('/') + file);
    const FileContent content = readWhole(real);
    // A missing file has no bytes, and splitting them gives a list with one empty string, not an
    // empty list.
    QStringList lines = decodeUtf8(content.bytes, real).split(QLatin1Char('\n'));
    // Runs before anything on disk changes, so an edit that throws leaves the file, its folder and
    // the backups as they were.
    edit(lines);
    const QByteArray updated = encodeUtf8(lines.join(QLatin1Char('\n')));
    if (!content.exists)
        QDir().mkpath(QFileInfo(real).absolutePath()); // ~/.config/fish on a first variable
    if (content.exists) {
        // Comes before the copy, so a file that may not be written leaves no needless backup
        // behind.
        checkWritable(real);
        makePrivateFolder(_backupFolder);
        // Two copies within one microsecond would share a name: take a new time for the second.
        for (int attempt = 0;; ++attempt) {
            // The copy carries the bare file name: ".config/fish/config.fish" becomes
            // "config.fish." plus the time. A taken name is never overwritten; after 101 tries in
            // all the edit fails with the original still in place.
            const QString copy
                = _backupFolder + QLatin1Char('/') + QFileInfo(file).fileName() + QLatin1Char('.') + backupTimestamp();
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
        // The range is tested first because the file may have become shorter, and indexing past
        // its end is invalid. The text is compared next: if someone has put a line on top, index 3
        // now holds another line and the edit is refused.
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
        // The empty last string stands for the final newline. "A\n" is ["A", ""]: it is dropped,
        // the new line appended and an empty string put back, giving "A\n", the new line and "\n".
        // A file without a final newline gains one, and a new file starts without a blank line.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        lines.append(syntaxOf(file) == EnvSyntax::fish ? envLine(EnvForm::fishSet, QStringLiteral("set -gx "), true, name, value)
                                                       : envLine(EnvForm::shExport, QString(), true, name, value));
        lines.append(QString());
    });
}

void EnvFiles::update(const EnvVar& var, const QString& name, const QString& value) const
{
    _check(name, value);
    _refuseShared(var);
    // Form, prefix and enabled state come from the old line, so a disabled variable stays disabled
    // when its name or value changes.
    _replace(var, envLine(var.form, var.prefix, var.enabled, name, value));
}

void EnvFiles::remove(const EnvVar& var) const
{
    _refuseShared(var);
    _replace(var, std::nullopt);
}

void EnvFiles::setEnabled(const EnvVar& var, bool on) const
{
    _refuseShared(var);
    // Rebuilds the line from the record's own name and value, changing just the enabled state.
    _replace(var, envLine(var.form, var.prefix, on, var.name, var.value));
}

// The folder is quoted and PATH left to expand when the shell reads the line. For "/opt/my bin",
// sh gets '/opt/my bin':"$PATH", and fish gets '/opt/my bin' $PATH, separated by a space because
// its PATH is a list. Either way the folder comes first in the search. Each call appends a line,
// even if the folder is already there.
void EnvFiles::addToPath(const QString& file, const QString& folder) const
{
    if (syntaxOf(file) == EnvSyntax::fish)
        add(file, QStringLiteral("PATH"), fishQuote(folder) + QStringLiteral(" $PATH"));
    else
        add(file, QStringLiteral("PATH"), singleQuote(folder) + QStringLiteral(":\"$PATH\""));
}

// Called before _replace, which swaps or deletes a whole line: on a line with two variables, that
// would lose the other one.
void EnvFiles::_refuseShared(const EnvVar& var)
{
    if (var.shared)
        throw EnvFormatError(QStringLiteral("Essa linha define mais de uma variável: edite no arquivo."));
}

} // namespace pellara
