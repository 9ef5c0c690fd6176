#pragma once
// Search of the file system by name.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QStringList>

namespace pellara {

class SystemSearch {
public:
    virtual ~SystemSearch() = default;
    // Paths under `folder` whose name holds `name` (any letter case).
    virtual QFuture<QStringList> searchByName(const QString& folder, const QString& name) const = 0;
};

} // namespace pellara
