#pragma once
// The system layer's installUpdate replaced, for as long as it lives, by one that records the
// archives and versions it is given and answers `failure` (when set) or success.

#include "core/app_error.h"
#include "core/async.h"
#include "platform/linux_processes.h"
#include "platform/system_layer.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace pellara::test {

class RecordingInstaller final : public SystemProcesses {
public:
    RecordingInstaller() { setSystemFacilities({ .processes = this }); }
    ~RecordingInstaller() override { setSystemFacilities({}); }

    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override
    {
        return _real.startCompanion(executable, environment, pid);
    }
    QFuture<void> installUpdate(const QString& archive, const QString& version) const override
    {
        archives << archive;
        versions << version;
        if (answer)
            return answer();
        return failure ? failedFuture<void>(*failure) : readyFuture();
    }

    mutable QStringList archives;
    mutable QStringList versions;
    std::optional<AppError> failure;
    std::function<QFuture<void>()> answer; // when set, answers every call
private:
    LinuxProcesses _real;
};

} // namespace pellara::test
