#include "platform/linux_system.h"

#include "core/async.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

namespace pellara {

namespace {

// Starts the program in the background and stops it as soon as either it or process $1 is gone.
const QString watchdogScript = QStringLiteral(
    "\"$0\" & p=$!; while kill -0 \"$1\" 2>/dev/null && kill -0 $p 2>/dev/null; do sleep 2; done; "
    "kill $p 2>/dev/null");

QFuture<void> notYet()
{
    return failedFuture<void>(AppError(QStringLiteral("Operação indisponível neste sistema.")));
}

}  // namespace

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

QFuture<void> LinuxSystem::copy(const QString&, const QString&) const { return notYet(); }
QFuture<void> LinuxSystem::move(const QString&, const QString&) const { return notYet(); }
QFuture<std::optional<QString>> LinuxSystem::trash(const QString&) const
{
    return failedFuture<std::optional<QString>>(AppError(QStringLiteral("Operação indisponível neste sistema.")));
}
QFuture<void> LinuxSystem::preview(const QStringList&, int) const { return notYet(); }
QFuture<void> LinuxSystem::airDrop(const QStringList&) const { return notYet(); }
QFuture<QByteArray> LinuxSystem::icon(const QString&) const { return readyFuture(QByteArray()); }
QFuture<QByteArray> LinuxSystem::thumbnail(const QString&) const { return readyFuture(QByteArray()); }
QFuture<std::optional<QString>> LinuxSystem::readSecret(const QString&) const
{
    return readyFuture(std::optional<QString>());
}
QFuture<QStringList> LinuxSystem::searchByName(const QString&, const QString&) const
{
    return readyFuture(QStringList());
}
void LinuxSystem::onFilesOpened(std::function<void(const QStringList&)>) const {}
void LinuxSystem::onUpdateCheckRequested(std::function<void()>) const {}
QFuture<void> LinuxSystem::setEnvForApps(const QString&, const QString&) const { return notYet(); }
QFuture<QStringList> LinuxSystem::loginPath() const { return readyFuture(QStringList()); }

QFuture<void> LinuxSystem::startCompanion(const QString& executable, const QMap<QString, QString>& environment,
                                          qint64 pid) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), watchdogScript, executable, QString::number(pid)});
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Its own session, so signals sent to App's process group do not reach the engine.
    process.setChildProcessModifier([] { ::setsid(); });
    if (!process.startDetached())
        return failedFuture<void>(AppError(QStringLiteral("Não foi possível iniciar o engine: ") + process.errorString()));
    return readyFuture();
}

}  // namespace pellara
