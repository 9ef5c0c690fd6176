#pragma once
// Preview and sharing on Linux: the host's quicklook channel (its preview panel).

#include "platform/system_preview.h"

namespace pellara {

class LinuxPreview final : public SystemPreview {
public:
    QFuture<void> preview(const QStringList& paths, int index) const override;
    QFuture<void> airDrop(const QStringList& paths) const override;
};

} // namespace pellara
