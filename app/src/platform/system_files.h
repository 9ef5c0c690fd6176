#pragma once
// The host's files channel: never replaces an existing item.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QString>
#include <optional>

namespace pellara {

class SystemFiles {
public:
    virtual ~SystemFiles() = default;
    virtual QFuture<void> copy(const QString& from, const QString& to) const = 0;
    virtual QFuture<void> move(const QString& from, const QString& to) const = 0;
    // The item's new path inside the Trash, when the host reports one.
    virtual QFuture<std::optional<QString>> trash(const QString& path) const = 0;
    // Puts an item that trash() moved to `trashedPath` back at `to` (never replacing) and
    // drops its Trash record. Fails as unavailable unless overridden.
    virtual QFuture<void> untrash(const QString& trashedPath, const QString& to) const;
    // Removes the item for good (a folder with its contents; a link, never its target).
    // Fails as unavailable unless overridden.
    virtual QFuture<void> eraseFile(const QString& path) const;
};

} // namespace pellara
