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

    const QList<Server>& servers() const { return _servers; }
    // None: not tested yet or being tested; "": the last test succeeded; else its failure.
    std::optional<QString> status(const QString& name) const;

    // Tests one server with the stats script (output ignored).
    void check(const Server& server);

    // The dialog's result for `oldName` (none: a new server). A duplicate name or a failed
    // save gives its message and changes nothing; otherwise the list is saved and the
    // server tested.
    std::optional<QString> edit(const std::optional<QString>& oldName, const Server& server);
    // Drops every server of that name from the list (key files stay).
    std::optional<QString> remove(const QString& name);
    std::optional<QString> _save(const QList<Server>& servers);

    // The files view shown, or null while the cards are.
    RemoteFiles* selected() const { return _selected; }
    // Shows that server's files (its running view again when one still copies), in the
    // folder last listed there while the app runs, else the login folder.
    void select(const QString& name);
    QString lastFolder(const QString& name) const { return _lastFolders.value(name); }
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
    void _finishCheck(const QString& name, const QString& status);
    void _dropIdleViews();

    ServerStore _store;
    QString _downloads;
    QList<Server> _servers;
    QHash<QString, QString> _statuses;
    std::map<QString, Check> _checks;
    // Files views by server name; kept while they list or copy, the selected one always.
    std::map<QString, std::unique_ptr<RemoteFiles>> _views;
    RemoteFiles* _selected = nullptr;
    QHash<QString, QString> _lastFolders; // by server name
    int _checkLimitMs = defaultCheckTimeLimitMs;
};

} // namespace pellara
