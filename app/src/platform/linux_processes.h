#pragma once
// Companion programs on Linux: a detached watchdog shell in a session of its own.

#include "platform/system_processes.h"

namespace pellara {

class LinuxProcesses final : public SystemProcesses {
public:
    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override;
};

} // namespace pellara
