#pragma once
// The host's preview panel and sharing of items.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QStringList>

namespace pellara {

class SystemPreview {
public:
    virtual ~SystemPreview() = default;
    virtual QFuture<void> preview(const QStringList& paths, int index) const = 0;
    virtual QFuture<void> airDrop(const QStringList& paths) const = 0;
};

} // namespace pellara
