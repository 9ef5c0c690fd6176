#include "secret_reader.h"

#include "platform/channels.h"
#include "platform/method_channel.h"
#include "platform/secret_store.h"

#include <QEventLoop>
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
    return QFileInfo::exists(QStringLiteral("/run/user/%1/bus").arg(::getuid()));
}

// Runs on the reader's thread; blocks only that thread.
MethodResult readSecret(const QString& account)
{
    if (!sessionBusReachable())
        return keychainError(QKeychain::NoBackendAvailable);
    auto* job = new QKeychain::ReadPasswordJob(pellara::secretServiceName);
    job->setAutoDelete(false);
    job->setKey(account);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&done] { done = true; });
    limit.start(SecretReader::timeLimitMs);
    job->start();
    if (!done)
        loop.exec();
    if (!done) {
        // Still waiting on the service: let the job delete itself whenever it ends.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return keychainError(QKeychain::OtherError);
    }
    const std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
    if (job->error() == QKeychain::EntryNotFound)
        return MethodResult::success();
    if (job->error() != QKeychain::NoError)
        return keychainError(job->error());
    const QByteArray data = job->binaryData();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (utf8.hasError())
        return MethodResult::success();
    return MethodResult::success(text);
}

}  // namespace

SecretReader::SecretReader() : _worker(std::make_unique<QObject>())
{
    _thread.setObjectName(QStringLiteral("tech.pellara.explorer.keychain"));
    _worker->moveToThread(&_thread);
    _thread.start();
    QObject* worker = _worker.get();
    MethodChannel(pellara::channels::keychain, MethodChannel::End::host)
        .setMethodCallHandler([worker](const QString& method, const QVariant& argument, MethodReply reply) {
            if (method != QLatin1String("read") || argument.typeId() != QMetaType::QString)
                return reply(MethodResult::notImplemented());
            const QString account = argument.toString();
            QMetaObject::invokeMethod(
                worker, [account, reply] { reply(readSecret(account)); }, Qt::QueuedConnection);
        });
}

SecretReader::~SecretReader()
{
    MethodChannel(pellara::channels::keychain, MethodChannel::End::host).setMethodCallHandler({});
    _thread.quit();
    _thread.wait();
    _worker.reset();
}

}  // namespace host
