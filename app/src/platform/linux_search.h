#pragma once
// Search by name on Linux: a walk of the folder off the UI thread.

#include "platform/system_search.h"

namespace pellara {

class LinuxSearch final : public SystemSearch {
public:
    // Hidden entries skipped, links not followed, at most searchLimit hits or searchTimeLimitMs.
    QFuture<QStringList> searchByName(const QString& folder, const QString& name) const override;

    static constexpr int searchLimit = 2000;
    static constexpr int searchTimeLimitMs = 8000;
};

} // namespace pellara
