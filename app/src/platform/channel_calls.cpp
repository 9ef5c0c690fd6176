/*
 * Sends host calls over a named channel and narrows the untyped answers by exact type, so a wrong
 * type reads as empty or none while a failed call still fails the returned future.
 */
#include "platform/channel_calls.h"

#include "platform/method_channel.h"

namespace pellara {

QFuture<QVariant> callHost(const QString& channel, const QString& method, const QVariant& arguments)
{
    return MethodChannel(channel).invokeMethod(method, arguments);
}

QFuture<void> ignoreValue(QFuture<QVariant> future)
{
    return future.then([](const QVariant&) {});
}

QFuture<QByteArray> bytesOrEmpty(QFuture<QVariant> future)
{
    return future.then([](const QVariant& value) {
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    });
}

QFuture<std::optional<QString>> textOrNone(QFuture<QVariant> future)
{
    return future.then([](const QVariant& value) -> std::optional<QString> {
        // An empty string is still text and is returned as such; another type gives none.
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        return std::nullopt;
    });
}

QStringList textsOf(const QVariant& value)
{
    QStringList out;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    // For example, a list of "/a", 3 and "/b" gives "/a" and "/b".
    for (const QVariant& v : value.toList()) {
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
    }
    return out;
}

} // namespace pellara
