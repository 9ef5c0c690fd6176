#pragma once
// The keychain on Linux: reads through the host's keychain channel (the Secret Service).

#include "platform/system_keychain.h"

namespace pellara {

class LinuxKeychain final : public SystemKeychain {
public:
    QFuture<std::optional<QString>> readSecret(const QString& key) const override;
};

} // namespace pellara
