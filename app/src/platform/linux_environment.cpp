/*
 * Answers the home folder and shell from the environment, with the account's record and a fixed
 * value as fallbacks, and runs child processes for the session variables and the login PATH. The
 * blocking waits on those processes sit inside functions handed to runAsync, where failures are
 * thrown as AppError. Each wait has a limit, and a process that exceeds its running time is
 * killed.
 */
#include "platform/linux_environment.h"

#include "core/async.h"
#include "platform/run_async.h"
#include "platform/tool_path.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace pellara {

namespace {

// Runs a tool with an argument list; fails with its trimmed standard error when it exits non-zero.
void runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(toolPath(tool));
    process.setArguments(arguments);
    // A tool that tries to read input gets end of file at once instead of waiting for it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // The limits add up: up to 10 s to start, then up to 30 s to finish.
    if (!process.waitForStarted(10000))
        throw AppError(QStringLiteral("Não foi possível executar %1: %2").arg(tool, process.errorString()));
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Gives the killed process time to be reaped, since destroying a QProcess that still runs
        // would kill it and wait again.
        process.waitForFinished(2000);
        throw AppError(QStringLiteral("%1 não terminou a tempo.").arg(tool));
    }
    // A crash counts as a failure too; the exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString message = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("%1 terminou com o código %2.").arg(tool).arg(process.exitCode());
        throw AppError(message);
    }
}

} // namespace

QString LinuxEnvironment::home() const
{
    // An empty HOME is treated like an unset one.
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QString::fromLocal8Bit(home);
    // Without HOME, the account's folder from the password database.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return QStringLiteral("/");
}

QString LinuxEnvironment::shell() const
{
    const QByteArray shell = qgetenv("SHELL");
    if (!shell.isEmpty())
        return QString::fromLocal8Bit(shell);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell)
        return QString::fromLocal8Bit(pw->pw_shell);
    return QStringLiteral("/bin/sh");
}

QFuture<void> LinuxEnvironment::setEnvForApps(const QString& name, const QString& value) const
{
    // A name holding "=" would set another variable than the one asked for.
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // "MY_VAR1" passes; "", "1A" and "A=B" do not. The refusal comes back as a failed future, so
    // callers handle it like a tool's failure.
    if (!validName.match(name).hasMatch())
        return failedFuture<void>(AppError(QStringLiteral("Nome de variável inválido: ") + name));
    const QString assignment = name + QLatin1Char('=') + value;
    return runAsync([assignment] {
        // The order matters on failure: if systemctl fails the second tool is not run, and if the
        // second fails the first one's change stays.
        runTool(
            QStringLiteral("systemctl"), { QStringLiteral("--user"), QStringLiteral("set-environment"), assignment });
        runTool(QStringLiteral("dbus-update-activation-environment"), { QStringLiteral("--systemd"), assignment });
    });
}

QFuture<QStringList> LinuxEnvironment::loginPath(const QString& shell) const
{
    const QString program = shell;
    const QString homeFolder = home();
    // A login and interactive shell reads what a new terminal reads: for bash its login file
    // and, through Debian's ~/.profile, ~/.bashrc past its "not interactive: return" guard.
    // fish reads config.fish and conf.d in every shell; -i without a terminal is refused.
    const bool fish = QFileInfo(program).fileName() == QLatin1String("fish");
    // The leading newline ends any unfinished line that startup files printed, and the marker
    // tells the PATH from their other output. In fish PATH is a list, so it is joined with colons
    // to match what other shells print.
    const QStringList arguments = fish
        ? QStringList { QStringLiteral("-l"), QStringLiteral("-c"),
              QStringLiteral("printf '\\n__PATH__%s\\n' (string join : $PATH)") }
        : QStringList { QStringLiteral("-lic"), QStringLiteral("printf \"\\n__PATH__%s\\n\" \"$PATH\"") };
    return runAsync([program, homeFolder, arguments] {
        QProcess process;
        QProcessEnvironment env; // exactly these three, nothing inherited
        env.insert(QStringLiteral("HOME"), homeFolder);
        env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
        // A plain starting point for the startup files to extend, so the app's own PATH does not
        // show up in the answer.
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(homeFolder);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(5000))
            throw AppError(QStringLiteral("Não foi possível executar o shell: ") + process.errorString());
        if (!process.waitForFinished(loginPathTimeLimitMs)) {
            process.kill();
            process.waitForFinished(2000);
            throw AppError(QStringLiteral("O shell não respondeu a tempo."));
        }
        // The dot stops at a newline, so the capture is the rest of the marker's line. An empty
        // PATH leaves nothing to capture and ends in the error below. The exit code is not
        // consulted.
        static const QRegularExpression marker(QStringLiteral("__PATH__(.+)"));
        const QRegularExpressionMatch match = marker.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
        if (!match.hasMatch())
            throw AppError(QStringLiteral("O shell não respondeu o PATH."));
        // Empty parts are dropped: "/usr/bin::/bin" gives "/usr/bin" and "/bin".
        return match.captured(1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    });
}

} // namespace pellara
