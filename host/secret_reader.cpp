/*
 * The channel handler queues each "read" and calls _next, which starts a keychain job when none is
 * in flight. The job's finished signal or the time limit then leads to _finish, which sends the
 * reply, clears the state of that read and schedules _next again.
 */
#include "secret_reader.h"

#include "platform/channels.h"
#include "platform/secret_store.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <unistd.h>

namespace host {

using pellara::MethodChannel;
using pellara::MethodReply;
using pellara::MethodResult;

namespace {

MethodResult keychainError(int number)
{
    return MethodResult::error(QStringLiteral("keychain"), QStringLiteral("Chaveiro: ") + QString::number(number));
}

bool sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without the variable, the bus socket is looked for at its usual place, which for uid 1000 is
    // /run/user/1000/bus.
    return QFileInfo::exists(QStringLiteral("/run/user/%1/bus").arg(::getuid()));
}

MethodResult answerOf(const QKeychain::ReadPasswordJob& job)
{
    // A missing entry is a success without a value, so the caller can tell it from a keychain that
    // failed.
    if (job.error() == QKeychain::EntryNotFound)
        return MethodResult::success();
    if (job.error() != QKeychain::NoError)
        return keychainError(job.error());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(job.binaryData());
    // Bytes that are not valid UTF-8 get the same answer as a missing entry.
    if (utf8.hasError())
        return MethodResult::success();
    return MethodResult::success(text);
}

} // namespace

SecretReader::SecretReader(int limitMs)
    : _limitMs(limitMs)
{
    MethodChannel(pellara::channels::keychain, MethodChannel::End::host)
        .setMethodCallHandler([this](const QString& method, const QVariant& argument, MethodReply reply) {
            if (method != QLatin1String("read") || argument.typeId() != QMetaType::QString)
                return reply(MethodResult::notImplemented());
            _queue.enqueue({ argument.toString(), std::move(reply) });
            _next();
        });
}

SecretReader::~SecretReader()
{
    // The handler captures this, so it has to leave the channel before the object is gone.
    MethodChannel(pellara::channels::keychain, MethodChannel::End::host).setMethodCallHandler({});
    if (_job)
        QObject::disconnect(_job, nullptr, this, nullptr);
}

void SecretReader::_next()
{
    // The loop goes round again only after a read refused for want of a session bus; a started job
    // sets _busy and ends it.
    while (!_busy && !_queue.isEmpty()) {
        Read read = _queue.dequeue();
        if (!sessionBusReachable()) {
            read.reply(keychainError(QKeychain::NoBackendAvailable));
            continue;
        }
        _busy = true;
        _reply = std::move(read.reply);
        auto* job = new QKeychain::ReadPasswordJob(pellara::secretServiceName);
        job->setAutoDelete(true);
        job->setKey(read.account);
        _job = job;
        connect(job, &QKeychain::Job::finished, this, [this, job] {
            if (_job == job)
                _finish(answerOf(*job));
        });
        QTimer::singleShot(_limitMs, this, [this, job] {
            if (_job == job)
                _finish(keychainError(QKeychain::OtherError));
        });
        job->start();
    }
}

void SecretReader::_finish(MethodResult result)
{
    if (_job)
        QObject::disconnect(_job, nullptr, this, nullptr);
    // The state is cleared and the reply moved out before the call, so a new read made from within
    // the reply finds the reader idle.
    _job = nullptr;
    _busy = false;
    const MethodReply reply = std::exchange(_reply, {});
    reply(std::move(result));
    QTimer::singleShot(0, this, &SecretReader::_next);
}

} // namespace host

#include "moc_secret_reader.cpp"
