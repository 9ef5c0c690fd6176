/*
 * Keeps the list of servers in one JSON file. load() reads the whole array and save() rewrites it
 * in full, so a caller that adds or removes one server passes the complete new list. The path is
 * the only state: nothing is cached, and each load() goes back to the disk.
 */
#include "remote/server_store.h"

#include "core/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pellara {

ServerStore::ServerStore(QString filePath)
    : _path(std::move(filePath))
{
}

QString ServerStore::defaultPath(const QString& home)
{
    // A relative value counts as unset: "data" with home "/home/u" gives "/home/u/.local/share".
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = home + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Pellara Explorer/servers.json");
}

QList<Server> ServerStore::load() const
{
    QFile file(_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("não consegui abrir %1: %2").arg(_path, file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("não consegui ler %1: %2").arg(_path, file.errorString()));

    // The last argument turns parse exceptions off, so bad JSON comes back as a discarded value.
    // An empty file is bad JSON too and throws below, unlike a missing one.
    const auto json = nlohmann::ordered_json::parse(content.begin(), content.end(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        throw AppError(QStringLiteral("%1 não é uma lista de servidores válida.").arg(_path));
    QList<Server> servers;
    for (const auto& item : json)
        servers.append(Server::fromJson(item));
    return servers;
}

void ServerStore::save(const QList<Server>& servers) const
{
    const QString folder = QFileInfo(_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Não consegui criar a pasta %1.").arg(folder));

    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const Server& server : servers)
        json.push_back(server.toJson());
    const std::string content = json.dump();

    const QString next = _path + QStringLiteral(".novo");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Não consegui gravar %1: %2").arg(next, file.errorString()));
    // Both steps must come before the rename: flush() hands Qt's buffer to the kernel and fsync()
    // puts it on disk. The && chain stops at the first failure.
    const bool written = file.write(content.data(), qint64(content.size())) == qint64(content.size()) && file.flush()
        && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) {
        QFile::remove(next);
        throw AppError(QStringLiteral("Não consegui gravar %1.").arg(next));
    }
    if (std::rename(QFile::encodeName(next).constData(), QFile::encodeName(_path).constData()) != 0) {
        // The reason is taken before QFile::remove(), which may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(next);
        throw AppError(QStringLiteral("Não consegui gravar %1: %2").arg(_path, reason));
    }
}

} // namespace pellara
