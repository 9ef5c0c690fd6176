/*
 * Holds the saved servers, tests whether each one answers, and owns the file views opened on them.
 * Servers are known by an id that survives edits and re-reading, and statuses, running tests, last
 * folders and views are all keyed by it. Edits go to the store first and reach memory only once
 * written. One view at most is selected; others stay in _views only while they list or copy, and
 * their changed() signal triggers the sweep that drops them.
 */
#include "servers/servers_state.h"

#include "core/app_error.h"
#include "files/file_ops.h"
#include "platform/ssh.h"
#include "platform/system_layer.h"
#include "remote/listing.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace pellara {

ServersState& ServersState::instance()
{
    // The object is never deleted, so shutdown() does the work of a destructor. The first call
    // must come after the QCoreApplication is created, or shutdown() is not connected.
    static ServersState* state = [] {
        auto* s = new ServersState(ServerStore::defaultPath(systemLayer().home()),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        // Its processes and copies end with the application, not after it.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, s, &ServersState::shutdown);
        return s;
    }();
    return *state;
}

ServersState::ServersState(QString storePath, QString downloads, QObject* parent)
    : QObject(parent)
    , _store(std::move(storePath))
    , _downloads(std::move(downloads))
{
}

ServersState::~ServersState() = default;

void ServersState::shutdown()
{
    // _selected points into _views, so it is cleared before the views are destroyed.
    _selected = nullptr;
    _checks.clear();
    _views.clear();
}

std::optional<QString> ServersState::open()
{
    deselect();
    std::optional<QString> problem;
    QList<Server> loaded;
    try {
        loaded = _store.load();
    } catch (...) {
        problem = QStringLiteral("Não consegui ler os servidores salvos: ") + describeError(std::current_exception());
    }
    // A server read again as it was keeps its identity (its remembered folder, a view that
    // still copies); anything else is a new one.
    QList<ListedServer> previous = std::exchange(_servers, {});
    for (Server& server : loaded) {
        // An id of 0 marks a previous entry as already claimed, so identical records do not share
        // an id: if two equal servers had ids 1 and 2 and the file now holds three, they get 1, 2
        // and a new one from _lastId.
        const auto same = std::find_if(
            previous.begin(), previous.end(), [&](const ListedServer& p) { return p.id != 0 && p.server == server; });
        ServerId id = 0;
        if (same != previous.end())
            id = std::exchange(same->id, 0);
        else
            id = ++_lastId;
        _servers.append({ id, std::move(server) });
    }
    // Must follow the rebuild of _servers, which find() searches; folders of servers that are gone
    // are forgotten.
    for (auto it = _lastFolders.begin(); it != _lastFolders.end();)
        it = find(it.key()) ? std::next(it) : _lastFolders.erase(it);
    _statuses.clear();
    _checks.clear();
    for (const ListedServer& listed : std::as_const(_servers))
        check(listed.id);
    Q_EMIT changed();
    return problem;
}

const ListedServer* ServersState::find(ServerId id) const
{
    for (const ListedServer& listed : _servers)
        if (listed.id == id)
            return &listed;
    return nullptr;
}

// Has three kinds of answer: none while a test is running, an empty text when it ended without
// failure, and otherwise the message to show.
std::optional<QString> ServersState::status(ServerId id) const
{
    const auto it = _statuses.constFind(id);
    if (it == _statuses.constEnd())
        return std::nullopt;
    return *it;
}

void ServersState::check(ServerId id)
{
    const ListedServer* listed = find(id);
    if (!listed)
        return;
    _statuses.remove(id);
    _checks.erase(id); // a test still running for this server is killed
    Check& check = _checks[id];
    check.stream = Ssh::records(statsScript(), listed->server.target());
    RecordStream* stream = check.stream.get();
    connect(stream, &RecordStream::failed, this, [this, id, stream](const QString& message) {
        const auto it = _checks.find(id);
        // Compares streams as well as ids, so a late signal from an earlier test cannot mark the
        // new one as failed.
        if (it != _checks.end() && it->second.stream.get() == stream)
            it->second.failure = message;
    });
    connect(stream, &RecordStream::finished, this, [this, id, stream] {
        const auto it = _checks.find(id);
        if (it == _checks.end() || it->second.stream.get() != stream)
            return;
        // value_or() returns a copy, which stays valid when _finishCheck() erases the record
        // holding the failure.
        _finishCheck(id, it->second.failure.value_or(QString()));
    });
    check.timer = std::make_unique<QTimer>();
    check.timer->setSingleShot(true);
    // Needs no such comparison: each timer belongs to its Check and is destroyed with it, or
    // stopped in _finishCheck().
    connect(check.timer.get(), &QTimer::timeout, this, [this, id] {
        _finishCheck(id,
            QStringLiteral("O servidor aceitou a conexão mas não respondeu em %1 segundos. Confira se ele está "
                           "sobrecarregado.")
                .arg(_checkLimitMs / 1000));
    });
    check.timer->start(_checkLimitMs);
    Q_EMIT changed();
}

void ServersState::_finishCheck(ServerId id, const QString& status)
{
    // A test can end by its stream or by its timer. Whichever comes first erases the record, and
    // the other then finds nothing here.
    const auto it = _checks.find(id);
    if (it == _checks.end())
        return;
    // The stream or the timer may be the one emitting: they go once its signal has returned.
    it->second.stream.release()->deleteLater();
    // Deletion is deferred, so without this the timer could still fire and end a newer test of the
    // same server.
    it->second.timer->stop();
    it->second.timer.release()->deleteLater();
    _checks.erase(it);
    _statuses.insert(id, status);
    Q_EMIT changed();
}

std::optional<QString> ServersState::edit(const std::optional<ServerId>& id, const Server& server)
{
    // No id, or one no longer in the list, means a new server. `old` points into _servers and must
    // not be used once _save() has replaced that list.
    const ListedServer* old = id ? find(*id) : nullptr;
    // Names already shared in the file stay as they are; a new or renamed one must be free.
    if (!old || old->server.name != server.name) {
        for (const ListedServer& other : std::as_const(_servers))
            if (other.server.name == server.name)
                return QStringLiteral("Já existe um servidor chamado ") + server.name + QLatin1Char('.');
    }
    // Works on a copy, so a failed save leaves the list in memory as it was.
    QList<ListedServer> next = _servers;
    ServerId edited = 0;
    if (old) {
        edited = old->id;
        for (ListedServer& listed : next)
            if (listed.id == edited)
                listed.server = server;
    } else {
        // The new id is only proposed here; _lastId moves after the save succeeds, so a failure
        // uses none up.
        edited = _lastId + 1;
        next.append({ edited, server });
    }
    if (auto problem = _save(next))
        return problem;
    // With _lastId at 5, adding gives 6, while editing server 3 leaves it at 5.
    _lastId = std::max(_lastId, edited);
    check(edited);
    return std::nullopt;
}

std::optional<QString> ServersState::remove(ServerId id)
{
    QList<ListedServer> next;
    for (const ListedServer& listed : std::as_const(_servers))
        if (listed.id != id)
            next.append(listed);
    // Saved before anything is forgotten: on failure the server keeps its status, test, folder and
    // view.
    if (auto problem = _save(next))
        return problem;
    _statuses.remove(id);
    _checks.erase(id);
    _lastFolders.remove(id);
    // A view that is still copying outlives its server: deselect() leaves it in _views until the
    // copy ends.
    const auto view = _views.find(id);
    if (view != _views.end() && _selected == view->second.get())
        deselect();
    return std::nullopt;
}

std::optional<QString> ServersState::_save(const QList<ListedServer>& servers)
{
    QList<Server> records;
    records.reserve(servers.size());
    for (const ListedServer& listed : servers)
        records.append(listed.server);
    try {
        _store.save(records);
    } catch (...) {
        return describeError(std::current_exception());
    }
    // Memory follows the file only after a successful write; a throw above returns its message
    // with _servers untouched.
    _servers = servers;
    Q_EMIT changed();
    return std::nullopt;
}

void ServersState::select(ServerId id)
{
    const ListedServer* listed = find(id);
    if (!listed)
        return;
    // Cleared first so that the sweep can drop the view being left. Selecting the same server
    // again therefore rebuilds an idle view.
    _selected = nullptr;
    _dropIdleViews();
    std::unique_ptr<RemoteFiles>& view = _views[id];
    // A view that survived the sweep may hold details from before an edit. It is replaced unless
    // it is copying, in which case it keeps the details it started with.
    if (view && view->server() != listed->server && !view->transferring())
        view.reset();
    const bool fresh = !view;
    if (fresh) {
        view = std::make_unique<RemoteFiles>(listed->server, _downloads);
        connect(view.get(), &RemoteFiles::said, this, &ServersState::said);
        RemoteFiles* made = view.get();
        // A listing that ends after the view was left is discarded with the view.
        connect(made, &RemoteFiles::listed, this, [this, id, made](const QString& folder) {
            if (_selected == made)
                _lastFolders.insert(id, folder);
        });
        connect(made, &RemoteFiles::changed, this, [this, made] {
            if (_selected != made)
                _dropIdleViews();
        });
    }
    _selected = view.get();
    // A new view starts at the last folder listed for this server, or at the login folder when
    // there is none, since value() then gives an empty string. A kept view lists its current
    // folder again.
    _selected->go(fresh ? _lastFolders.value(id) : _selected->folder());
    Q_EMIT changed();
}

void ServersState::deselect()
{
    if (!_selected)
        return;
    _selected = nullptr;
    _dropIdleViews();
    Q_EMIT changed();
}

void ServersState::_dropIdleViews()
{
    for (auto it = _views.begin(); it != _views.end();) {
        // A view left while it lists or copies stays until that ends: nothing is cut short.
        if (it->second.get() != _selected && !it->second->transferring() && !it->second->loading()) {
            // May be called from inside one of its signals.
            it->second.release()->deleteLater();
            // The slot holds a null pointer after release(), so it is erased at once, and erase()
            // gives the next element to visit.
            it = _views.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace pellara

#include "moc_servers_state.cpp"
