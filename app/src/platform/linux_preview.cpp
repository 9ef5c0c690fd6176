/*
 * Hands path lists to the host's quicklook channel and reports only whether the call succeeded.
 */
#include "platform/linux_preview.h"

#include "platform/channel_calls.h"
#include "platform/channels.h"

#include <QVariantMap>

namespace pellara {

QFuture<void> LinuxPreview::preview(const QStringList& paths, int index) const
{
    // The string list is sent as a generic list of variants, and index goes along as given.
    return ignoreValue(callHost(channels::quicklook, QStringLiteral("preview"),
        QVariantMap { { "paths", QVariant(paths).toList() }, { "index", index } }));
}

QFuture<void> LinuxPreview::airDrop(const QStringList& paths) const
{
    return ignoreValue(callHost(
        channels::quicklook, QStringLiteral("airdrop"), QVariantMap { { "paths", QVariant(paths).toList() } }));
}

} // namespace pellara
