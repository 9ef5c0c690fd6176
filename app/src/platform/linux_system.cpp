/*
 * Serves App's desktop needs from one class. File operations, pictures, previews and secrets go to
 * the host through call, and a continuation narrows the untyped answer to the declared type.
 * Searches, the login shell and the session tools block, so runAsync moves them to the global
 * thread pool, where an exception becomes a failed future. Requests from the host arrive through
 * handlers set on channels, while startCompanion launches a detached process straight from the
 * calling thread. The narrowing helpers match those in channel_calls.cpp but are local here.
 */
#include "platform/linux_system.h"

#include "core/async.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "platform/tool_path.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <pwd.h>
#include <unistd.h>

namespace pellara {

namespace {

// Starts the program in the background and stops it as soon as either it or process $1 is gone.
const QString watchdogScript
    = QStringLiteral("\"$0\" & p=$!; while kill -0 \"$1\" 2>/dev/null && kill -0 $p 2>/dev/null; do sleep 2; done; "
                     "kill $p 2>/dev/null");

// The channel object is a temporary that is gone when this returns, so the future has to carry the
// pending answer on its own.
QFuture<QVariant> call(const QString& channel, const QString& method, const QVariant& arguments = {})
{
    return MethodChannel(channel).invokeMethod(method, arguments);
}

QFuture<void> ignoreValue(QFuture<QVariant> future)
{
    // The continuation is skipped when the call fails, so dropping the answer does not drop the
    // failure.
    return future.then([](const QVariant&) {});
}

QFuture<QByteArray> bytesOrEmpty(QFuture<QVariant> future)
{
    return future.then([](const QVariant& value) {
        // The type is tested first because toByteArray would also turn a string into bytes.
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    });
}

QFuture<std::optional<QString>> textOrNone(QFuture<QVariant> future)
{
    return future.then([](const QVariant& value) -> std::optional<QString> {
        // A null answer gives none, but an empty string counts as text, so readSecret can tell an
        // empty secret from a missing one.
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        return std::nullopt;
    });
}

// Runs `work` on the global pool; whatever it throws fails the future as it is.
template <typename F> auto runAsync(F work) -> QFuture<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    // A function taking a QPromise reports its own result, which leaves room to catch here and
    // store the exception unchanged.
    return QtConcurrent::run([work](QPromise<T>& promise) {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QStringList toStringList(const QVariant& value)
{
    QStringList out;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant& v : value.toList()) {
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
    }
    return out;
}

// Runs a tool with an argument list; fails with its trimmed standard error when it exits non-zero.
void runTool(const QString& tool, const QStringList& arguments)
{
    // The process is driven by blocking waits alone, so this belongs on a worker thread: starting
    // and running may take 10 and 30 seconds.
    QProcess process;
    process.setProgram(toolPath(tool));
    process.setArguments(arguments);
    // A tool that reads its input sees the end at once instead of hanging until the time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        throw AppError(QStringLiteral("Não foi possível executar %1: %2").arg(tool, process.errorString()));
    if (!process.waitForFinished(30000)) {
        // kill only sends the signal; the short wait gives the process time to end before the
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished(2000);
        throw AppError(QStringLiteral("%1 não terminou a tempo.").arg(tool));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("%1 terminou com o código %2.").arg(tool).arg(process.exitCode());
        throw AppError(message);
    }
}

} // namespace

QString LinuxSystem::home() const
{
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QStringLiteral("/Users") : QString::fromLocal8Bit(home);
}

QString LinuxSystem::shell() const
{
    const QByteArray shell = qgetenv("SHELL");
    if (!shell.isEmpty())
        return QString::fromLocal8Bit(shell);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell)
        return QString::fromLocal8Bit(pw->pw_shell);
    return QStringLiteral("/bin/sh");
}

QFuture<void> LinuxSystem::copy(const QString& from, const QString& to) const
{
    return ignoreValue(call(channels::files, QStringLiteral("copy"), QVariantMap { { "from", from }, { "to", to } }));
}

QFuture<void> LinuxSystem::move(const QString& from, const QString& to) const
{
    return ignoreValue(call(channels::files, QStringLiteral("move"), QVariantMap { { "from", from }, { "to", to } }));
}

QFuture<std::optional<QString>> LinuxSystem::trash(const QString& path) const
{
    return textOrNone(call(channels::files, QStringLiteral("trash"), QVariantMap { { "path", path } }));
}

QFuture<void> LinuxSystem::untrash(const QString& trashedPath, const QString& to) const
{
    return ignoreValue(
        call(channels::files, QStringLiteral("untrash"), QVariantMap { { "from", trashedPath }, { "to", to } }));
}

QFuture<void> LinuxSystem::preview(const QStringList& paths, int index) const
{
    return ignoreValue(call(channels::quicklook, QStringLiteral("preview"),
        QVariantMap { { "paths", QVariant(paths).toList() }, { "index", index } }));
}

QFuture<void> LinuxSystem::airDrop(const QStringList& paths) const
{
    return ignoreValue(
        call(channels::quicklook, QStringLiteral("airdrop"), QVariantMap { { "paths", QVariant(paths).toList() } }));
}

QFuture<QByteArray> LinuxSystem::icon(const QString& path) const
{
    return bytesOrEmpty(call(channels::quicklook, QStringLiteral("icon"), QVariantMap { { "path", path } }));
}

QFuture<QByteArray> LinuxSystem::thumbnail(const QString& path) const
{
    return bytesOrEmpty(call(channels::quicklook, QStringLiteral("thumbnail"), QVariantMap { { "path", path } }));
}

QFuture<std::optional<QString>> LinuxSystem::readSecret(const QString& key) const
{
    // The key is the whole argument here, not an entry in a map.
    return textOrNone(call(channels::keychain, QStringLiteral("read"), key));
}

QFuture<QStringList> LinuxSystem::searchByName(const QString& folder, const QString& name) const
{
    // A walk that never follows links and skips hidden entries, stopped after searchLimit
    // matches or searchTimeLimitMs, whichever comes first.
    return runAsync([folder, name] {
        QStringList found;
        // Every file name contains the empty string, so an empty name would otherwise match
        // everything.
        if (name.isEmpty())
            return found;
        QElapsedTimer clock;
        clock.start();
        // System adds entries such as broken links and sockets, which AllEntries leaves out.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Only the last path component is compared: "rep" finds Report.txt, but not a.txt
            // inside a folder named report.
            if (it.fileName().contains(name, Qt::CaseInsensitive)) {
                found << path;
                if (found.size() >= searchLimit)
                    break;
            }
            // Checked between entries, so one slow directory read can overrun the limit; what was
            // found so far is still returned.
            if (clock.elapsed() > searchTimeLimitMs)
                break;
        }
        return found;
    });
}

void LinuxSystem::onFilesOpened(std::function<void(const QStringList&)> handler) const
{
    auto take = [handler] {
        // The continuation runs in the thread that completes the answer, or right here if the
        // answer is already there, so handler must cope with both.
        return call(channels::open, QStringLiteral("take")).then([handler](const QVariant& value) {
            const QStringList paths = toStringList(value);
            if (!paths.isEmpty() && handler)
                handler(paths);
        });
    };
    // Installed before the first take, so files announced while that call is under way lead to
    // another take.
    MethodChannel(channels::open)
        .setMethodCallHandler([take](const QString& method, const QVariant&, MethodReply reply) {
            if (method == QLatin1String("available"))
                take(); // a failure here only means nothing was taken
            reply(MethodResult::success());
        });
    take(); // errors ignored, for example when the host has no handler yet
}

void LinuxSystem::onUpdateCheckRequested(std::function<void()> callback) const
{
    MethodChannel(channels::app)
        .setMethodCallHandler([callback](const QString& method, const QVariant&, MethodReply reply) {
            if (method == QLatin1String("checkForUpdates") && callback)
                callback();
            // Success is sent for other methods too, and only after callback has returned.
            reply(MethodResult::success());
        });
}

QFuture<void> LinuxSystem::setEnvForApps(const QString& name, const QString& value) const
{
    // A name holding "=" would set another variable than the one asked for.
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!validName.match(name).hasMatch())
        return failedFuture<void>(AppError(QStringLiteral("Nome de variável inválido: ") + name));
    // The value needs no quoting because no shell reads it: FOO with the value "a b" becomes the
    // single argument FOO=a b.
    const QString assignment = name + QLatin1Char('=') + value;
    return runAsync([assignment] {
        // A failure here throws out of the lambda and skips the second tool; a failure of the
        // second leaves the first one's change in place.
        runTool(
            QStringLiteral("systemctl"), { QStringLiteral("--user"), QStringLiteral("set-environment"), assignment });
        runTool(QStringLiteral("dbus-update-activation-environment"), { QStringLiteral("--systemd"), assignment });
    });
}

QFuture<QStringList> LinuxSystem::loginPath() const
{
    // Both are read in the calling thread and copied into the lambda, which therefore does not
    // need this object to stay alive.
    const QString program = shell();
    const QString homeFolder = home();
    return runAsync([program, homeFolder] {
        QProcess process;
        QProcessEnvironment env; // exactly these three, nothing inherited
        env.insert(QStringLiteral("HOME"), homeFolder);
        env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(homeFolder);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProgram(program);
        // The shell expands "$PATH" after reading its startup files, and the marker sets the
        // answer apart from anything they print.
        process.setArguments({ QStringLiteral("-lic"), QStringLiteral("printf \"\\n__PATH__%s\\n\" \"$PATH\"") });
        process.start();
        if (!process.waitForStarted(5000))
            throw AppError(QStringLiteral("Não foi possível executar o shell: ") + process.errorString());
        if (!process.waitForFinished(loginPathTimeLimitMs)) {
            process.kill();
            process.waitForFinished(2000);
            throw AppError(QStringLiteral("O shell não respondeu a tempo."));
        }
        // The capture ends at the line break and needs at least one character, so an empty PATH is
        // reported as no answer.
        static const QRegularExpression marker(QStringLiteral("__PATH__(.+)"));
        const QRegularExpressionMatch match = marker.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
        if (!match.hasMatch())
            throw AppError(QStringLiteral("O shell não respondeu o PATH."));
        return match.captured(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    });
}

QFuture<void> LinuxSystem::startCompanion(
    const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Given values replace inherited ones of the same name.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProgram(QStringLiteral("/bin/sh"));
    // After -c and the script, sh assigns the executable to $0 and pid to $1, the names the script
    // uses, so their order matters.
    process.setArguments({ QStringLiteral("-c"), watchdogScript, executable, QString::number(pid) });
    process.setProcessEnvironment(env);
    // A detached process would otherwise share App's output streams.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Its own session, so signals sent to App's process group do not reach the engine.
    process.setChildProcessModifier([] { ::setsid(); });
    // Success means that /bin/sh was started; the executable failing afterwards is not reported
    // here.
    if (!process.startDetached())
        return failedFuture<void>(
            AppError(QStringLiteral("Não foi possível iniciar o engine: ") + process.errorString()));
    return readyFuture();
}

} // namespace pellara
