#pragma once
// Files on Linux: copy, move, trash, untrash and erase through the host's files channel.

#include "platform/system_files.h"

namespace pellara {

class LinuxFiles final : public SystemFiles {
public:
    QFuture<void> copy(const QString& from, const QString& to) const override;
    QFuture<void> move(const QString& from, const QString& to) const override;
    QFuture<std::optional<QString>> trash(const QString& path) const override;
    QFuture<void> untrash(const QString& trashedPath, const QString& to) const override;
    QFuture<void> eraseFile(const QString& path) const override;
};

} // namespace pellara
