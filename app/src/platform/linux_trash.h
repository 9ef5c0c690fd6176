#pragma once
// The Trash on Linux: the freedesktop Trash folders (common/trash_can.h) of the home and of
// every mounted volume, read and changed on the thread pool.

#include "platform/system_trash.h"

#include <functional>

namespace pellara {

class LinuxTrash final : public SystemTrash {
public:
    // The home Trash of $XDG_DATA_HOME (or $HOME/.local/share) and the volumes mounted at
    // the time of each call.
    LinuxTrash();
    // Given folders, for tests: the home Trash and the volumes' tops.
    LinuxTrash(QString homeTrash, std::function<QStringList()> volumeTops);

    QFuture<TrashContents> contents() const override;
    QFuture<QString> restore(const TrashedItem& item) const override;
    QFuture<void> erase(const TrashedItem& item) const override;
    QFuture<void> empty() const override;

private:
    std::function<QString()> _homeTrash;
    std::function<QStringList()> _volumeTops;
};

} // namespace pellara
