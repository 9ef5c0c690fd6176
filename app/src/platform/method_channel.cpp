/*
 * Carries calls between the two ends of a named channel inside one process. A call looks up the
 * handler registered under the opposite end's key, runs it on the UI thread and turns its reply
 * into a settled future. Call and answer are posted as separate turns of the event loop, so a
 * future finishes only while that loop runs. Channel objects with equal name and end share one
 * registry entry.
 */
#include "platform/method_channel.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <algorithm>
#include <atomic>
#include <memory>

namespace pellara {

namespace {

// The process-wide registry: (end, channel name) → handler. Host and App share it in libApp.so.
struct Registry {
    // Guards the table alone: handlers run after it is released, so one may install or remove
    // handlers, itself included, without deadlock.
    QMutex mutex;
    QHash<QString, std::shared_ptr<const MethodHandler>> handlers;
};

QString registryKey(MethodChannel::End end, const QString& name)
{
    // The prefix keeps the ends apart: "app:x" and "host:x" are two entries for channel x.
    return (end == MethodChannel::End::app ? QStringLiteral("app:") : QStringLiteral("host:")) + name;
}

Registry& registry()
{
    static Registry instance;
    return instance;
}

std::shared_ptr<const MethodHandler> handlerFor(const QString& key)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // A missing key yields a null pointer. Sharing ownership keeps a handler alive through its
    // call even when it is replaced meanwhile.
    return r.handlers.value(key);
}

// Runs `work` on the UI thread's event loop, later (never inside the caller's frame).
template <typename F> void postToUiThread(F&& work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(work), Qt::QueuedConnection);
}

const QString codecCode = QStringLiteral("codec");

void settle(QPromise<QVariant>& promise, const QString& channel, const QString& method, const MethodResult& result)
{
    switch (result.kind) {
    case MethodResult::Kind::success:
        if (!isCodecValue(result.value)) {
            promise.setException(std::make_exception_ptr(PlatformError(codecCode,
                QStringLiteral("Resposta de %1.%2 com um valor que o canal não transporta.").arg(channel, method))));
            break;
        }
        promise.addResult(result.value);
        break;
    case MethodResult::Kind::error:
        promise.setException(std::make_exception_ptr(PlatformError(result.code, result.message)));
        break;
    case MethodResult::Kind::notImplemented:
        promise.setException(std::make_exception_ptr(PlatformError(PlatformError::notImplementedCode,
            QStringLiteral("Método %1 não implementado no canal %2.").arg(method, channel))));
        break;
    }
    // Shared by all three kinds: the result or exception is set first, then the future is marked
    // finished.
    promise.finish();
}

} // namespace

bool isCodecValue(const QVariant& value)
{
    // An invalid QVariant is the channel's null, as in a call without arguments.
    if (!value.isValid())
        return true;
    switch (value.typeId()) {
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QStringList: // a list of texts
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // Containers are checked to the bottom: a list holding a map that holds a QDateTime fails.
        // Empty ones pass.
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant& v) { return isCodecValue(v); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant& v) { return isCodecValue(v); });
    }
    default:
        return false;
    }
}

MethodChannel::MethodChannel(QString name, End end)
    : _name(std::move(name))
    , _end(end)
{
}

QFuture<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const
{
    if (!QCoreApplication::instance())
        return failedFuture<QVariant>(
            std::make_exception_ptr(PlatformError(codecCode, QStringLiteral("Canais sem aplicação em execução."))));
    if (!isCodecValue(arguments))
        return failedFuture<QVariant>(std::make_exception_ptr(PlatformError(codecCode,
            QStringLiteral("Argumento de %1.%2 com um valor que o canal não transporta.").arg(_name, method))));

    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();
    const QString channel = _name;
    // The call goes to the other side: from End::app on channel x it looks up "host:x".
    const QString target = registryKey(_end == End::app ? End::host : End::app, _name);

    postToUiThread([promise, channel, target, method, arguments] {
        // Looked up when the queued call runs, not when it is made, so a handler installed in
        // between still answers.
        const std::shared_ptr<const MethodHandler> handler = handlerFor(target);
        if (!handler) {
            settle(*promise, channel, method, MethodResult::notImplemented());
            return;
        }
        auto answered = std::make_shared<std::atomic_bool>(false);
        MethodReply reply = [promise, channel, method, answered](MethodResult result) {
            // The atomic exchange lets the first reply win even when two threads answer together;
            // the promise must not be settled twice.
            if (answered->exchange(true))
                return;
            postToUiThread(
                [promise, channel, method, result = std::move(result)] { settle(*promise, channel, method, result); });
        };
        try {
            (*handler)(method, arguments, reply);
        } catch (const std::exception& e) {
            // When the handler throws after replying, this second answer is ignored.
            reply(MethodResult::error(QStringLiteral("handler"), QString::fromUtf8(e.what())));
        }
    });
    return future;
}

void MethodChannel::setMethodCallHandler(MethodHandler handler) const
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QString key = registryKey(_end, _name);
    if (handler)
        r.handlers.insert(key, std::make_shared<const MethodHandler>(std::move(handler)));
    else
        r.handlers.remove(key);
}

} // namespace pellara
