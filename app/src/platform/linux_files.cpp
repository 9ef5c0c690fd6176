/*
 * Turns each file operation into one call on the host's files channel, with the paths in a
 * text-keyed map, and drops the answer except for trash, which hands on a text or none.
 */
#include "platform/linux_files.h"

#include "platform/channel_calls.h"
#include "platform/channels.h"

#include <QVariantMap>

namespace pellara {

QFuture<void> LinuxFiles::copy(const QString& from, const QString& to) const
{
    return ignoreValue(
        callHost(channels::files, QStringLiteral("copy"), QVariantMap { { "from", from }, { "to", to } }));
}

QFuture<void> LinuxFiles::move(const QString& from, const QString& to) const
{
    return ignoreValue(
        callHost(channels::files, QStringLiteral("move"), QVariantMap { { "from", from }, { "to", to } }));
}

QFuture<std::optional<QString>> LinuxFiles::trash(const QString& path) const
{
    return textOrNone(callHost(channels::files, QStringLiteral("trash"), QVariantMap { { "path", path } }));
}

// The trashed path travels under the key "from", as the source does in copy and move.
QFuture<void> LinuxFiles::untrash(const QString& trashedPath, const QString& to) const
{
    return ignoreValue(
        callHost(channels::files, QStringLiteral("untrash"), QVariantMap { { "from", trashedPath }, { "to", to } }));
}

// The channel's method is named "erase", not eraseFile.
QFuture<void> LinuxFiles::eraseFile(const QString& path) const
{
    return ignoreValue(callHost(channels::files, QStringLiteral("erase"), QVariantMap { { "path", path } }));
}

} // namespace pellara
