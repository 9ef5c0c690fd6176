#include "platform/linux_processes.h"

#include "core/async.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

namespace pellara {

namespace {

// Starts the program in the background and stops it as soon as either it or process $1 is gone.
const QString watchdogScript
    = QStringLiteral("\"$0\" & p=$!; while kill -0 \"$1\" 2>/dev/null && kill -0 $p 2>/dev/null; do sleep 2; done; "
                     "kill $p 2>/dev/null");

} // namespace

QFuture<void> LinuxProcesses::startCompanion(
    const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({ QStringLiteral("-c"), watchdogScript, executable, QString::number(pid) });
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Its own session, so signals sent to App's process group do not reach the engine.
    process.setChildProcessModifier([] { ::setsid(); });
    if (!process.startDetached())
        return failedFuture<void>(
            AppError(QStringLiteral("Não foi possível iniciar o engine: ") + process.errorString()));
    return readyFuture();
}

} // namespace pellara
