#pragma once
// Programs App starts beside itself.
// One facility of the system layer (platform/system_layer.h).

#include <QFuture>
#include <QMap>
#include <QString>

namespace pellara {

class SystemProcesses {
public:
    virtual ~SystemProcesses() = default;
    // Starts `executable` under a detached watchdog shell that stops it when process `pid` ends.
    virtual QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const = 0;
    // A new SSH key pair for a server named `serverName` (Ssh::createKey under the home
    // folder): the private key's path. Not pure, so existing fakes keep building.
    virtual QFuture<QString> createSshKey(const QString& serverName) const;
    // Installs the downloaded release `archive`, which must hold `version`, over the running
    // install (Updater::install); the caller ends the application once it succeeds. Not pure,
    // so existing fakes keep building.
    virtual QFuture<void> installUpdate(const QString& archive, const QString& version) const;
};

} // namespace pellara
