#pragma once
// The host's keychain channel.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QString>
#include <optional>

namespace pellara {

class SystemKeychain {
public:
    virtual ~SystemKeychain() = default;
    // None when the item does not exist.
    virtual QFuture<std::optional<QString>> readSecret(const QString& key) const = 0;
};

} // namespace pellara
