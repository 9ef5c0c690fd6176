#pragma once
// App's one gateway to the operating system and to the host's method channels.
// Callers reach it through systemLayer(); tests put a fake in its place with setSystemLayer().

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellara {

class SystemLayer {
public:
    virtual ~SystemLayer() = default;

    // HOME, or "/Users" when unset.
    virtual QString home() const = 0;
    // SHELL, else the account's shell, else "/bin/sh".
    virtual QString shell() const = 0;

    // Host file channel: never replaces an existing item.
    virtual QFuture<void> copy(const QString& from, const QString& to) const = 0;
    virtual QFuture<void> move(const QString& from, const QString& to) const = 0;
    // The item's new path inside the Trash, when the host reports one.
    virtual QFuture<std::optional<QString>> trash(const QString& path) const = 0;
    // Puts an item that trash() moved to `trashedPath` back at `to` (never replacing) and
    // drops its Trash record. Not pure, so existing fakes keep building.
    virtual QFuture<void> untrash(const QString& trashedPath, const QString& to) const;

    // Host quicklook channel. icon/thumbnail give PNG bytes, empty when none can be made.
    virtual QFuture<void> preview(const QStringList& paths, int index) const = 0;
    virtual QFuture<void> airDrop(const QStringList& paths) const = 0;
    virtual QFuture<QByteArray> icon(const QString& path) const = 0;
    virtual QFuture<QByteArray> thumbnail(const QString& path) const = 0;

    // Host keychain channel: none when the item does not exist.
    virtual QFuture<std::optional<QString>> readSecret(const QString& key) const = 0;

    // Paths under `folder` whose name holds `name` (any letter case).
    virtual QFuture<QStringList> searchByName(const QString& folder, const QString& name) const = 0;

    // Files handed to the application by the desktop; each batch once.
    virtual void onFilesOpened(std::function<void(const QStringList&)> handler) const = 0;
    // The tray menu's "Procurar atualização…".
    virtual void onUpdateCheckRequested(std::function<void()> callback) const = 0;

    // Variables for applications started later by the session.
    virtual QFuture<void> setEnvForApps(const QString& name, const QString& value) const = 0;
    // PATH of a fresh login shell, element by element.
    virtual QFuture<QStringList> loginPath() const = 0;

    // Starts `executable` under a detached watchdog shell that stops it when process `pid` ends.
    virtual QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const = 0;
};

// The process-wide instance (the Linux implementation unless a test installed another).
const SystemLayer& systemLayer();
// Installs `layer` (not owned) in place of the default; nullptr restores the default.
void setSystemLayer(const SystemLayer* layer);

} // namespace pellara
