#include "env/env_store.h"

#include "platform/system_layer.h"

#include <QPromise>
#include <QThreadPool>

namespace pellara {

EnvStore::EnvStore(QString home, QString backupFolder, LoginShell shell)
    : _shell(std::move(shell))
    , _files(std::move(home), std::move(backupFolder), _shell.kind)
    , _queue(std::make_unique<QThreadPool>())
{
    _queue->setMaxThreadCount(1);
}

std::unique_ptr<EnvStore> EnvStore::forUser()
{
    const QString home = systemLayer().home();
    return std::make_unique<EnvStore>(home, home + QStringLiteral("/.pellara-explorer/backups"), LoginShell::forUser());
}

EnvStore::~EnvStore()
{
    _queue->waitForDone();
}

// `work` gets its own copy of the files' paths; what it throws fails the future as it is.
// A plain runnable rather than QtConcurrent::run: a future that is waited on must not pull
// its task out of the queue and run it early, or operations would overtake each other.
template <typename T, typename Work> QFuture<T> EnvStore::_run(Work work) const
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    _queue->start([promise, files = _files, work = std::move(work)] {
        try {
            if constexpr (std::is_void_v<T>)
                work(files);
            else
                promise->addResult(work(files));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<QList<EnvVar>> EnvStore::read() const
{
    return _run<QList<EnvVar>>([](const EnvFiles& files) { return files.read(); });
}

QFuture<EnvTargets> EnvStore::targets() const
{
    return _run<EnvTargets>([](const EnvFiles& files) { return files.targets(); });
}

QFuture<void> EnvStore::add(const QString& file, const QString& name, const QString& value) const
{
    return _run<void>([file, name, value](const EnvFiles& files) { files.add(file, name, value); });
}

QFuture<void> EnvStore::update(const EnvVar& var, const QString& name, const QString& value) const
{
    return _run<void>([var, name, value](const EnvFiles& files) { files.update(var, name, value); });
}

QFuture<void> EnvStore::remove(const EnvVar& var) const
{
    return _run<void>([var](const EnvFiles& files) { files.remove(var); });
}

QFuture<void> EnvStore::setEnabled(const EnvVar& var, bool on) const
{
    return _run<void>([var, on](const EnvFiles& files) { files.setEnabled(var, on); });
}

QFuture<void> EnvStore::addToPath(const QString& file, const QString& folder) const
{
    return _run<void>([file, folder](const EnvFiles& files) { files.addToPath(file, folder); });
}

} // namespace pellara
