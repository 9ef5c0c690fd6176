#include "opened_files.h"

#include "platform/channels.h"
#include "platform/method_channel.h"

namespace host {

using pellara::MethodChannel;
using pellara::MethodReply;
using pellara::MethodResult;

OpenedFiles& OpenedFiles::shared()
{
    static OpenedFiles instance;
    return instance;
}

void OpenedFiles::attach()
{
    MethodChannel(pellara::channels::open, MethodChannel::End::host)
        .setMethodCallHandler([this](const QString& method, const QVariant&, MethodReply reply) {
            if (method != QLatin1String("take"))
                return reply(MethodResult::notImplemented());
            const QStringList taken = std::exchange(_pending, {});
            reply(MethodResult::success(QVariant(taken).toList()));
        });
    _attached = true;
}

void OpenedFiles::add(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    _pending += paths;
    if (_attached) {
        // App may have no handler yet; the paths stay pending until it takes them.
        MethodChannel(pellara::channels::open, MethodChannel::End::host)
            .invokeMethod(QStringLiteral("available")); // the answer is not looked at
    }
}

} // namespace host
