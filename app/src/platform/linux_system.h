#pragma once
// The Linux implementation of SystemLayer: host channels for files, previews, icons and
// secrets; processes for search, login PATH and session variables.

#include "platform/system_layer.h"

namespace pellara {

class LinuxSystem final : public SystemLayer {
public:
    QString home() const override;
    QString shell() const override;

    QFuture<void> copy(const QString& from, const QString& to) const override;
    QFuture<void> move(const QString& from, const QString& to) const override;
    QFuture<std::optional<QString>> trash(const QString& path) const override;
    QFuture<void> untrash(const QString& trashedPath, const QString& to) const override;

    QFuture<void> preview(const QStringList& paths, int index) const override;
    QFuture<void> airDrop(const QStringList& paths) const override;
    QFuture<QByteArray> icon(const QString& path) const override;
    QFuture<QByteArray> thumbnail(const QString& path) const override;

    QFuture<std::optional<QString>> readSecret(const QString& key) const override;
    QFuture<QStringList> searchByName(const QString& folder, const QString& name) const override;

    void onFilesOpened(std::function<void(const QStringList&)> handler) const override;
    void onUpdateCheckRequested(std::function<void()> callback) const override;

    QFuture<void> setEnvForApps(const QString& name, const QString& value) const override;
    QFuture<QStringList> loginPath() const override;

    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override;

    // Bounds of searchByName's walk.
    static constexpr int searchLimit = 2000;
    static constexpr int searchTimeLimitMs = 8000;
    // How long loginPath waits for the shell before killing it.
    static constexpr int loginPathTimeLimitMs = 15000;
};

} // namespace pellara
