/*
 * Runs shell scripts here or over ssh, and builds the command lines and keys that servers need. A
 * RecordStream feeds a script to sh on its standard input, cuts the output at NUL bytes into
 * records and ends with finished(), preceded by failed() when something went wrong; Ssh::collect
 * gathers such a stream into a future. Targets are checked before they enter an ssh argument list
 * or a typed command, and text for a terminal passes through shell quoting. Failures of a remote
 * run are put into the user's words by Ssh::explain.
 */
#include "platform/ssh.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/exists_no_follow.h"
#include "core/path_bytes.h"
#include "platform/shell_quote.h"
#include "platform/tool_path.h"

#include <QDir>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace pellara {

namespace {

bool fullMatch(const char* pattern, const QString& text)
{
    // anchoredPattern: "$" alone would also accept a trailing line feed.
    const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return re.match(text).hasMatch();
}

// Turns a problem into an exception, so the builders below stop before any part of a bad target
// reaches a command.
void check(const SshTarget& target)
{
    if (auto problem = target.problem())
        throw AppError(*problem);
}

// A word for a command line typed into a terminal: refused when it holds control characters.
QString typedWord(const QString& text)
{
    auto quoted = quoteForShell(text);
    // The message shows each control character as "?", so the refused text can be displayed
    // without carrying them along.
    if (!quoted)
        throw AppError(QStringLiteral("O caminho “%1” tem caracteres de controle; não vou digitá-lo no terminal.")
                           .arg(QString(text).replace(
                               QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f-\\x9f]")), QStringLiteral("?"))));
    return *quoted;
}

} // namespace

// Reports the first problem found, or none. The patterns for host and user also leave out
// whitespace, quotes and other shell syntax, which is why the command builders can insert both
// unquoted.
std::optional<QString> SshTarget::problem() const
{
    // The first character must be a letter or digit, so a host can't start with "-" and look like
    // an option. Colons are allowed for IPv6 addresses.
    if (!fullMatch("[A-Za-z0-9][A-Za-z0-9.:_-]*", host))
        return QStringLiteral("O endereço deve ser um IP ou um domínio, sem espaços.");
    if (!fullMatch("[A-Za-z0-9_][A-Za-z0-9._-]*", user))
        return QStringLiteral("O usuário não pode ter espaços nem símbolos.");
    if (port < 1 || port > 65535)
        return QStringLiteral("A porta vai de 1 a 65535.");
    // An empty key is valid: args() and loginCommand() then leave out -i and ssh chooses the
    // identity itself.
    if (!key.isEmpty() && !key.startsWith(QLatin1Char('/')))
        return QStringLiteral("A chave precisa do caminho completo.");
    return std::nullopt;
}

// ---- RecordStream ----

RecordStream::RecordStream(const QString& script, const std::optional<SshTarget>& target, QObject* parent)
    : QObject(parent)
    , _remote(target.has_value())
{
    QString program;
    QStringList arguments;
    try {
        if (target) {
            program = toolPath(QStringLiteral("ssh"));
            arguments = Ssh::args(*target);
            arguments << QStringLiteral("sh -s");
        } else {
            program = toolPath(QStringLiteral("sh"));
            arguments << QStringLiteral("-s");
        }
    } catch (const AppError& error) {
        const QString message = error.message();
        // Nobody can be connected to the signals while the constructor runs, so the failure waits
        // for the event loop.
        QTimer::singleShot(0, this, [this, message] { _fail(message); });
        return;
    }

    connect(&_process, &QProcess::readyReadStandardOutput, this, &RecordStream::_readOutput);
    connect(&_process, &QProcess::readyReadStandardError, this, [this] { _stderr += _process.readAllStandardError(); });
    connect(&_process, &QProcess::finished, this, &RecordStream::_onFinished);
    // A process that failed to start emits no finished(), so it is reported here. Other errors,
    // such as a crash, are followed by finished() and left to _onFinished.
    connect(&_process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            _fail(QStringLiteral("Não consegui iniciar %1.").arg(program));
    });
    const QByteArray input = script.toUtf8();
    // Closing the write channel gives sh -s its end of input; without it the shell would wait for
    // more script after the last line.
    connect(&_process, &QProcess::started, this, [this, input] {
        _process.write(input);
        _process.closeWriteChannel();
    });
    _process.start(program, arguments);
}

RecordStream::~RecordStream()
{
    cancel();
}

// Ends the stream silently: neither failed() nor finished() follows. The signals are disconnected
// before the kill so that the process's own end is not reported, and the wait, at most 2 seconds,
// blocks the calling thread.
void RecordStream::cancel()
{
    _done = true;
    _process.disconnect(this);
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

bool RecordStream::isRunning() const
{
    return !_done;
}

// The _done check lets only the first ending through. failed() goes out before finished(), an
// order Ssh::collect relies on.
void RecordStream::_fail(const QString& message)
{
    if (_done)
        return;
    _done = true;
    Q_EMIT failed(message);
    Q_EMIT finished();
}

// Emits each record completed by a NUL and keeps the rest for the next read. With "a\0b\0c"
// pending it emits "a" and "b" and leaves "c". Decoding whole records keeps a UTF-8 character
// split between two reads intact. _done is tested on each turn because a slot of record() may
// cancel the stream.
void RecordStream::_readOutput()
{
    _pending += _process.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype nul = _pending.indexOf('\0'); nul >= 0 && !_done; nul = _pending.indexOf('\0', start)) {
        const QString text = QString::fromUtf8(_pending.constData() + start, nul - start);
        start = nul + 1;
        Q_EMIT record(text);
    }
    _pending.remove(0, start);
}

void RecordStream::_onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (_done)
        return;
    // Output may still be unread when the process ends, so both channels are emptied before the
    // result is judged.
    _readOutput();
    _stderr += _process.readAllStandardError();
    if (_done)
        return;
    // A last record without its closing NUL still counts, and it is emitted even when the exit
    // code then reports a failure.
    if (!_pending.isEmpty()) {
        const QString last = QString::fromUtf8(_pending);
        _pending.clear();
        Q_EMIT record(last);
        if (_done)
            return;
    }
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    if (!ok) {
        const QString errorText = QString::fromUtf8(_stderr).trimmed();
        // Exit code 3 stands for a folder that can't be opened, here or on a server, so it is
        // tested before the error text is interpreted.
        if (status == QProcess::NormalExit && exitCode == 3)
            _fail(QStringLiteral("Não consegui abrir essa pasta."));
        else if (_remote)
            _fail(Ssh::explain(errorText));
        else
            _fail(errorText.isEmpty() ? QStringLiteral("O script falhou.") : errorText);
        return;
    }
    _done = true;
    Q_EMIT finished();
}

// ---- Ssh ----

QStringList Ssh::args(const SshTarget& target)
{
    check(target);
    // BatchMode keeps ssh from asking for passwords or confirmations, which nobody could answer
    // here: standard input carries the script.
    QStringList args { QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), QStringLiteral("-o"),
        QStringLiteral("ConnectTimeout=8"), QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=15"),
        QStringLiteral("-p"), QString::number(target.port) };
    if (!target.key.isEmpty())
        args << QStringLiteral("-i") << target.key;
    // "--" ends the options, so the destination can't be read as one. What the caller appends
    // after it becomes the remote command.
    args << QStringLiteral("--") << target.user + QLatin1Char('@') + target.host;
    return args;
}

std::unique_ptr<RecordStream> Ssh::records(const QString& script, const std::optional<SshTarget>& target)
{
    return std::make_unique<RecordStream>(script, target);
}

// The stream has no parent and deletes itself once finished. The lambdas share the promise, the
// records and the error, which keeps them alive after this function returns. On failure the future
// holds only the error, and records already received are dropped.
QFuture<QStringList> Ssh::collect(const QString& script, const std::optional<SshTarget>& target)
{
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    auto* stream = new RecordStream(script, target);
    auto records = std::make_shared<QStringList>();
    auto error = std::make_shared<std::optional<QString>>();
    QObject::connect(stream, &RecordStream::record, stream, [records](const QString& r) { records->append(r); });
    QObject::connect(stream, &RecordStream::failed, stream, [error](const QString& m) { *error = m; });
    QObject::connect(stream, &RecordStream::finished, stream, [stream, promise, records, error] {
        if (*error)
            promise->setException(std::make_exception_ptr(AppError(**error)));
        else
            promise->addResult(*records);
        promise->finish();
        stream->deleteLater();
    });
    return promise->future();
}

// The folder is quoted twice, since two shells read it. For "/srv/a b" the remote command is cd --
// '/srv/a b'; exec $SHELL -l, and singleQuote wraps that whole text for the local shell, which
// also leaves $SHELL to be expanded on the server. -t is needed because ssh allocates no terminal
// when given a command.
QString Ssh::loginCommand(const SshTarget& target, const std::optional<QString>& folder)
{
    check(target);
    QString command = QStringLiteral("ssh -p ") + QString::number(target.port);
    if (!target.key.isEmpty())
        command += QStringLiteral(" -i ") + typedWord(target.key);
    const QString destination = target.user + QLatin1Char('@') + target.host;
    if (!folder) {
        command += QStringLiteral(" -- ") + destination;
    } else {
        const QString remote = QStringLiteral("cd -- ") + typedWord(*folder) + QStringLiteral("; exec $SHELL -l");
        command += QStringLiteral(" -t -- ") + destination + QLatin1Char(' ') + singleQuote(remote);
    }
    return command;
}

QString Ssh::installKeyCommand(const SshTarget& target)
{
    check(target);
    // ssh-copy-id gets the public half, which ssh-keygen writes beside the private key with ".pub"
    // added.
    return QStringLiteral("ssh-copy-id -i ") + typedWord(target.key + QStringLiteral(".pub")) + QStringLiteral(" -p ")
        + QString::number(target.port) + QLatin1Char(' ') + target.user + QLatin1Char('@') + target.host;
}

// Keeps a-z and 0-9 and turns each run of other characters between them into one "_"; runs at
// either end vanish. "Minha VPS (2)" gives "minha_vps_2", while "São" gives "s_o" because accented
// letters count as gaps. A name with nothing to keep becomes "vps".
QString Ssh::keySlug(const QString& serverName)
{
    QString slug;
    bool gap = false;
    for (QChar c : serverName.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            if (gap && !slug.isEmpty())
                slug += QLatin1Char('_');
            gap = false;
            slug += c;
        } else {
            gap = true;
        }
    }
    return slug.isEmpty() ? QStringLiteral("vps") : slug;
}

QFuture<QString> Ssh::createKey(const QString& home, const QString& serverName)
{
    const QString slug = keySlug(serverName);
    const QString folder = home + QStringLiteral("/.ssh");
    const QByteArray folderBytes = QFile::encodeName(folder);
    if (!existsNoFollow(folder)) {
        // EEXIST is no failure: the folder may have appeared since the test above.
        if (::mkdir(folderBytes.constData(), 0700) != 0 && errno != EEXIST)
            return failedFuture<QString>(AppError(QStringLiteral("Não consegui criar a pasta %1: %2")
                                                      .arg(folder, QString::fromLocal8Bit(strerror(errno)))));
        ::chmod(folderBytes.constData(), 0700); // mkdir's mode is cut by the umask
    }
    const QString base = folder + QStringLiteral("/pellara_") + slug;
    QString candidate = base;
    // A name is taken if either half of the pair exists, links included, so no earlier key is
    // overwritten. With base and base_2 in use the new key is base_3.
    for (int n = 2; existsNoFollow(candidate) || existsNoFollow(candidate + QStringLiteral(".pub")); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);

    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    auto* process = new QProcess;
    // With no input to read, ssh-keygen can't hang on a question.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process, [process, promise, candidate](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0) {
                promise->addResult(candidate);
            } else {
                QString text = QString::fromUtf8(process->readAllStandardError()).trimmed();
                if (text.isEmpty())
                    text = QStringLiteral("O ssh-keygen falhou.");
                promise->setException(std::make_exception_ptr(AppError(text)));
            }
            promise->finish();
            process->deleteLater();
        });
    // finished() does not follow a failed start, so just one of the two handlers completes the
    // promise and releases the process.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, promise](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        promise->setException(std::make_exception_ptr(AppError(QStringLiteral("Não consegui iniciar o ssh-keygen."))));
        promise->finish();
        process->deleteLater();
    });
    process->start(toolPath(QStringLiteral("ssh-keygen")),
        { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
            QStringLiteral("-C"), QStringLiteral("pellara-explorer ") + slug, QStringLiteral("-f"), candidate });
    return promise->future();
}

QString Ssh::shCommand(const QString& script, const QStringList& values)
{
    // The script sits inside single quotes, where a quote of its own would end the word early.
    Q_ASSERT(!script.contains(QLatin1Char('\'')) && !script.contains(QLatin1Char('\\')));
    // Each word is "v" + Base64 (so an empty value is still a word); the prologue replaces the
    // words by their decoded bytes, keeping a trailing line feed through the "x" guard.
    QString command = QStringLiteral("sh -c 'for a do v=$(printf %s \"${a#v}\" | base64 -d; printf x); "
                                     "set -- \"$@\" \"${v%x}\"; shift; done; ")
        + script + QStringLiteral("' sh");
    // Base64 uses no character the shell treats specially here, so the words need no quotes: "a"
    // travels as vYQ==. The loop in the prologue walks the original words while each pass appends
    // one decoded value and shifts one word off the front, so the script finds the values as $1,
    // $2 and so on, in order.
    for (const QString& value : values)
        command += QStringLiteral(" v") + QString::fromLatin1(encodePath(value).toBase64());
    return command;
}

QString Ssh::explain(const QString& sshError)
{
    const QString text = sshError.trimmed();
    // A changed key also ends in "Host key verification failed": it is tested first.
    if (text.contains(QLatin1String("REMOTE HOST IDENTIFICATION HAS CHANGED")))
        return QStringLiteral(
            "A identidade deste servidor mudou desde a última conexão. Não conectei. Confira se ele foi "
            "reinstalado.");
    if (text.contains(QLatin1String("Host key verification failed")))
        return QStringLiteral(
            "Este computador ainda não confirmou a identidade deste servidor. Abra o Terminal dele uma vez e "
            "responda \"yes\".");
    if (text.contains(QLatin1String("Permission denied")))
        return QStringLiteral("O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave).");
    // Matched against the English wording of ssh and the system; the 8-second ConnectTimeout set
    // in args() ends up here as "timed out".
    for (const char* unreachable : { "timed out", "Connection refused", "Could not resolve", "No route" }) {
        if (text.contains(QLatin1String(unreachable)))
            return QStringLiteral("Não consegui chegar ao servidor. Confira o endereço, a porta e se ele está no ar.");
    }
    // Unrecognized text is passed on as ssh wrote it, so the detail is not lost.
    return text.isEmpty() ? QStringLiteral("O ssh falhou.") : text;
}

} // namespace pellara

#include "moc_ssh.cpp"
