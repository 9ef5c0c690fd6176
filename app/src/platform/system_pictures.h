#pragma once
// Kind icons and content thumbnails as PNG bytes, empty when none can be made.
// One facility of the system layer (platform/system_layer.h).

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace pellara {

class SystemPictures {
public:
    virtual ~SystemPictures() = default;
    virtual QFuture<QByteArray> icon(const QString& path) const = 0;
    virtual QFuture<QByteArray> thumbnail(const QString& path) const = 0;
};

} // namespace pellara
