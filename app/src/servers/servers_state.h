#pragma once
// The servers section's state, one per process: the saved list, each server's connection
// status, the server whose files are shown and the files views that still copy. The page
// widget is rebuilt whenever the section is shown; what it starts lives here.

#include "remote/server.h"
#include "remote/server_store.h"
#include "servers/remote_files.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

namespace pellara {

class RecordStream;

// A loaded server's identity while the app runs. The file may hold two servers of one name
// (edited by hand), so the name cannot be it; the file itself keeps no identity.
using ServerId = quint64;

struct ListedServer {
    ServerId id = 0;
    Server server;

    bool operator==(const ListedServer&) const = default;
};

class ServersState : public QObject {
    Q_OBJECT
public:
    // The user's own servers file and Downloads folder.
    static ServersState& instance();
    ServersState(QString storePath, QString downloads, QObject* parent = nullptr);
    ~ServersState() override;

    // What the page does when it is created: shows the cards, reads the list (an error leaves
    // it empty and is returned as "Não consegui ler os servidores salvos: …") and tests every server.
    std::optional<QString> open();

    // Kills every test, listing and copy (the application is quitting).
    void shutdown();

    const QList<ListedServer>& servers() const { return _servers; }
    // The listed server of that identity, or null.
    const ListedServer* find(ServerId id) const;
    // None: not tested yet or being tested; "": the last test succeeded; else its failure.
    std::optional<QString> status(ServerId id) const;

    // Tests one listed server with the stats script (output ignored).
    void check(ServerId id);

    // The dialog's result for the listed server `id` (none: a new server). A new or renamed
    // server that takes a name already in the list, or a failed save, gives its message and
    // changes nothing; otherwise the list is saved and the server tested. An edited server
    // keeps its identity and place.
    std::optional<QString> edit(const std::optional<ServerId>& id, const Server& server);
    // Drops that server from the list (key files stay); others of the same name stay.
    std::optional<QString> remove(ServerId id);

    // The files view shown, or null while the cards are.
    RemoteFiles* selected() const { return _selected; }
    // Shows that server's files (its running view again when one still copies), in the
    // folder last listed there while the app runs, else the login folder.
    void select(ServerId id);
    QString lastFolder(ServerId id) const { return _lastFolders.value(id); }
    void deselect();

    // A test gives up after this long (a server that connects and then hangs).
    void setCheckTimeLimit(int ms) { _checkLimitMs = ms; }
    static constexpr int defaultCheckTimeLimitMs = 40000;

Q_SIGNALS:
    void changed();
    // A result or failure for the message bar (also from copies that outlive the page).
    void said(const QString& text);

private:
    struct Check {
        std::unique_ptr<RecordStream> stream;
        std::unique_ptr<QTimer> timer;
        std::optional<QString> failure;
    };
    std::optional<QString> _save(const QList<ListedServer>& servers);
    void _finishCheck(ServerId id, const QString& status);
    void _dropIdleViews();

    ServerStore _store;
    QString _downloads;
    QList<ListedServer> _servers;
    ServerId _lastId = 0;
    QHash<ServerId, QString> _statuses;
    std::map<ServerId, Check> _checks;
    // Files views by server; kept while they list or copy, the selected one always.
    std::map<ServerId, std::unique_ptr<RemoteFiles>> _views;
    RemoteFiles* _selected = nullptr;
    QHash<ServerId, QString> _lastFolders;
    int _checkLimitMs = defaultCheckTimeLimitMs;
};

} // namespace pellara
