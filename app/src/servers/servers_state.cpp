#include "servers/servers_state.h"

#include "core/app_error.h"
#include "files/file_ops.h"
#include "platform/ssh.h"
#include "platform/system_layer.h"
#include "remote/listing.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace pellara {

ServersState& ServersState::instance()
{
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
    _selected = nullptr;
    _checks.clear();
    _views.clear();
}

std::optional<QString> ServersState::open()
{
    deselect();
    std::optional<QString> problem;
    try {
        _servers = _store.load();
    } catch (...) {
        _servers.clear();
        problem = QStringLiteral("Não consegui ler os servidores salvos: ") + describeError(std::current_exception());
    }
    _statuses.clear();
    _checks.clear();
    for (const Server& server : std::as_const(_servers))
        check(server);
    Q_EMIT changed();
    return problem;
}

std::optional<QString> ServersState::status(const QString& name) const
{
    const auto it = _statuses.constFind(name);
    if (it == _statuses.constEnd())
        return std::nullopt;
    return *it;
}

void ServersState::check(const Server& server)
{
    const QString name = server.name;
    _statuses.remove(name);
    _checks.erase(name); // a test still running for this name is killed
    Check& check = _checks[name];
    check.stream = Ssh::records(statsScript(), server.target());
    RecordStream* stream = check.stream.get();
    connect(stream, &RecordStream::failed, this, [this, name, stream](const QString& message) {
        const auto it = _checks.find(name);
        if (it != _checks.end() && it->second.stream.get() == stream)
            it->second.failure = message;
    });
    connect(stream, &RecordStream::finished, this, [this, name, stream] {
        const auto it = _checks.find(name);
        if (it == _checks.end() || it->second.stream.get() != stream)
            return;
        _finishCheck(name, it->second.failure.value_or(QString()));
    });
    check.timer = std::make_unique<QTimer>();
    check.timer->setSingleShot(true);
    connect(check.timer.get(), &QTimer::timeout, this, [this, name] {
        _finishCheck(name,
            QStringLiteral("O servidor aceitou a conexão mas não respondeu em %1 segundos. Confira se ele está "
                           "sobrecarregado.")
                .arg(_checkLimitMs / 1000));
    });
    check.timer->start(_checkLimitMs);
    Q_EMIT changed();
}

void ServersState::_finishCheck(const QString& name, const QString& status)
{
    const auto it = _checks.find(name);
    if (it == _checks.end())
        return;
    // The stream or the timer may be the one emitting: they go once its signal has returned.
    it->second.stream.release()->deleteLater();
    it->second.timer->stop();
    it->second.timer.release()->deleteLater();
    _checks.erase(it);
    _statuses.insert(name, status);
    Q_EMIT changed();
}

std::optional<QString> ServersState::edit(const std::optional<QString>& oldName, const Server& server)
{
    for (const Server& other : std::as_const(_servers)) {
        if (other.name == server.name && (!oldName || other.name != *oldName))
            return QStringLiteral("Já existe um servidor chamado ") + server.name + QLatin1Char('.');
    }
    QList<Server> next = _servers;
    if (!oldName) {
        next.append(server);
    } else {
        bool replaced = false;
        for (Server& s : next) {
            if (s.name == *oldName) {
                s = server;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            next.append(server);
    }
    if (auto problem = _save(next))
        return problem;
    if (oldName && *oldName != server.name) {
        _statuses.remove(*oldName);
        _checks.erase(*oldName);
    }
    check(server);
    return std::nullopt;
}

std::optional<QString> ServersState::remove(const QString& name)
{
    QList<Server> next;
    for (const Server& s : std::as_const(_servers))
        if (s.name != name)
            next.append(s);
    if (auto problem = _save(next))
        return problem;
    _statuses.remove(name);
    _checks.erase(name);
    if (_selected && _selected->server().name == name)
        deselect();
    return std::nullopt;
}

std::optional<QString> ServersState::_save(const QList<Server>& servers)
{
    try {
        _store.save(servers);
    } catch (...) {
        return describeError(std::current_exception());
    }
    _servers = servers;
    Q_EMIT changed();
    return std::nullopt;
}

void ServersState::select(const QString& name)
{
    const Server* server = nullptr;
    for (const Server& s : std::as_const(_servers))
        if (s.name == name)
            server = &s;
    if (!server)
        return;
    _selected = nullptr;
    _dropIdleViews();
    std::unique_ptr<RemoteFiles>& view = _views[name];
    if (view && view->server() != *server && !view->transferring())
        view.reset();
    const bool fresh = !view;
    if (fresh) {
        view = std::make_unique<RemoteFiles>(*server, _downloads);
        connect(view.get(), &RemoteFiles::said, this, &ServersState::said);
        RemoteFiles* made = view.get();
        // A listing that ends after the view was left is discarded with the view.
        connect(made, &RemoteFiles::listed, this, [this, name, made](const QString& folder) {
            if (_selected == made)
                _lastFolders.insert(name, folder);
        });
        connect(made, &RemoteFiles::changed, this, [this, made] {
            if (_selected != made)
                _dropIdleViews();
        });
    }
    _selected = view.get();
    _selected->go(fresh ? _lastFolders.value(name) : _selected->folder());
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
            it = _views.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace pellara

#include "moc_servers_state.cpp"
