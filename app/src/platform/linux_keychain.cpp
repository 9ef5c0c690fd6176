/*
 * Asks the host for a secret, sending the bare key rather than a map.
 */
#include "platform/linux_keychain.h"

#include "platform/channel_calls.h"
#include "platform/channels.h"

namespace pellara {

QFuture<std::optional<QString>> LinuxKeychain::readSecret(const QString& key) const
{
    return textOrNone(callHost(channels::keychain, QStringLiteral("read"), key));
}

} // namespace pellara
