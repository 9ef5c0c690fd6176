#pragma once
// The file of saved servers: one JSON array of Server objects, written whole and renamed.

#include "remote/server.h"

#include <QList>
#include <QString>

namespace pellara {

class ServerStore {
public:
    // `filePath` is the servers file (defaultPath() for the user's own).
    explicit ServerStore(QString filePath);

    // $XDG_DATA_HOME (else home + "/.local/share") + "/Pellara Explorer/servers.json".
    static QString defaultPath(const QString& home);

    const QString& path() const { return _path; }

    // The saved list in order; empty when the file does not exist. Throws AppError when the
    // file cannot be read or is not an array of server objects.
    QList<Server> load() const;

    // Writes the list to path + ".novo" (creating the folder), flushes it to disk and renames
    // it over the file, so a crash leaves the previous list intact. Throws AppError.
    void save(const QList<Server>& servers) const;

private:
    QString _path;
};

} // namespace pellara
