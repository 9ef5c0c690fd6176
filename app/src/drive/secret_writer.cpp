/*
 * Runs keychain write and delete jobs as coroutines with a ten-second limit. Both functions only
 * prepare a job; `finish` starts it, waits, takes over its deletion and turns failure into an
 * AppError.
 */
#include "secret_writer.h"

#include "core/app_error.h"
#include "platform/secret_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace pellara::drive {

namespace {

constexpr std::chrono::milliseconds timeLimit { 10000 };

QCoro::Task<> finish(QKeychain::Job* job)
{
    QPointer guard(job);
    // The job must outlive its finished signal, because its error is read afterwards.
    job->setAutoDelete(false);
    bool done = false; // a job may finish inside start() (no backend)
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    // The wait yields no value on timeout; `done` may still have been set by the handler, so
    // either counts.
    if (!done)
        done = (co_await qCoro(job, &QKeychain::Job::finished, timeLimit)).has_value() || done;
    if (!guard)
        throw AppError(QStringLiteral("Chaveiro: sem resposta"));
    // Covers the throwing paths as well. `deleteLater` is used because the coroutine may be
    // resuming from within the job's own signal.
    const std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)> owned(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    if (!done)
        throw AppError(QStringLiteral("Chaveiro: sem resposta"));
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw AppError(QStringLiteral("Chaveiro: ") + QString::number(job->error()) + QStringLiteral(" (")
            + job->errorString() + QLatin1Char(')'));
}

} // namespace

QCoro::Task<> writeSecret(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(secretServiceName);
    job->setKey(key);
    job->setBinaryData(value.toUtf8());
    co_await finish(job);
}

QCoro::Task<> deleteSecret(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(secretServiceName);
    job->setKey(key);
    co_await finish(job);
}

} // namespace pellara::drive
