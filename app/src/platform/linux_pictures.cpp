/*
 * Fetches a path's icon or thumbnail from the host as bytes; an answer of another type becomes
 * empty bytes, while a failed call stays failed.
 */
#include "platform/linux_pictures.h"

#include "platform/channel_calls.h"
#include "platform/channels.h"

#include <QVariantMap>

namespace pellara {

QFuture<QByteArray> LinuxPictures::icon(const QString& path) const
{
    return bytesOrEmpty(callHost(channels::quicklook, QStringLiteral("icon"), QVariantMap { { "path", path } }));
}

QFuture<QByteArray> LinuxPictures::thumbnail(const QString& path) const
{
    return bytesOrEmpty(callHost(channels::quicklook, QStringLiteral("thumbnail"), QVariantMap { { "path", path } }));
}

} // namespace pellara
