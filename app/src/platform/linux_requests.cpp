/*
 * Registers App's handlers for host calls; for opened files the host's "available" is only a
 * signal, and the paths come from the answer to a "take" call sent back.
 */
#include "platform/linux_requests.h"

#include "platform/channel_calls.h"
#include "platform/channels.h"
#include "platform/method_channel.h"

namespace pellara {

void LinuxRequests::onFilesOpened(std::function<void(const QStringList&)> handler) const
{
    auto take = [handler] {
        return callHost(channels::open, QStringLiteral("take")).then([handler](const QVariant& value) {
            const QStringList paths = textsOf(value);
            if (!paths.isEmpty() && handler)
                handler(paths);
        });
    };
    // Set before the first take below, so a signal arriving in between is not missed.
    MethodChannel(channels::open)
        .setMethodCallHandler([take](const QString& method, const QVariant&, MethodReply reply) {
            if (method == QLatin1String("available"))
                take(); // a failure here only means nothing was taken
            // Answered without waiting for the take, and for other methods too.
            reply(MethodResult::success());
        });
    take(); // errors ignored, for example when the host has no handler yet
}

void LinuxRequests::onUpdateCheckRequested(std::function<void()> callback) const
{
    MethodChannel(channels::app)
        .setMethodCallHandler([callback](const QString& method, const QVariant&, MethodReply reply) {
            if (method == QLatin1String("checkForUpdates") && callback)
                callback();
            // Sent once the callback has returned.
            reply(MethodResult::success());
        });
}

} // namespace pellara
