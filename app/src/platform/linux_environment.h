#pragma once
// The environment on Linux: HOME and SHELL, a login shell's PATH, and session variables set
// through systemctl --user and dbus-update-activation-environment.

#include "platform/system_environment.h"

namespace pellara {

class LinuxEnvironment final : public SystemEnvironment {
public:
    QString home() const override;
    QString shell() const override;
    // Names are checked first; both tools run with an argument list.
    QFuture<void> setEnvForApps(const QString& name, const QString& value) const override;
    QFuture<QStringList> loginPath(const QString& shell) const override;

    // How long loginPath waits for the shell before killing it.
    static constexpr int loginPathTimeLimitMs = 15000;
};

} // namespace pellara
