/*
 * Keeps the list of machines and the one browser that may be open over them. open() rebuilds the
 * list from the server store and starts every measurement; close() stops them but keeps the
 * machines with what they have. Opening and closing the browser only swaps one owned object, and
 * the page follows through changed().
 */
#include "space/space_state.h"

#include "engine_client/engine_client.h"
#include "platform/system_layer.h"
#include "remote/server_store.h"

#include <QCoreApplication>

namespace pellara {

SpaceState& SpaceState::instance()
{
    // Built on first use and never deleted, so its work is ended by close() at aboutToQuit and not
    // by a destructor.
    static SpaceState* state = [] {
        // A client of the process's engine of its own, as long-lived as the state.
        auto* engine = new EngineClient();
        auto* s = new SpaceState(ServerStore::defaultPath(systemLayer().home()), systemLayer().home(), *engine);
        // Its processes end with the application, not after it.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, s, &SpaceState::close);
        return s;
    }();
    return *state;
}

SpaceState::SpaceState(QString storePath, QString home, EngineClient& engine, QObject* parent)
    : QObject(parent)
    , _storePath(std::move(storePath))
    , _home(std::move(home))
    , _engine(engine)
{
}

SpaceState::~SpaceState() = default;

void SpaceState::open()
{
    // Closes the browser and reports it while the old machines still exist. The clear() below
    // destroys them, so pointers from machines() do not survive open().
    close();
    QList<Server> servers;
    try {
        servers = ServerStore(_storePath).load();
    } catch (...) {
        servers.clear(); // the cards of this computer still work
    }
    _machines.clear();
    _machines.push_back(std::make_unique<MachineStats>(std::nullopt, _home, &_engine));
    // Servers get no engine; their disk comes from the script.
    for (const Server& server : std::as_const(servers))
        _machines.push_back(std::make_unique<MachineStats>(server, _home, nullptr));
    for (const auto& machine : _machines)
        machine->load();
    // Sent after every load(), so a page builds its cards over machines already measuring.
    Q_EMIT changed();
}

void SpaceState::close()
{
    for (const auto& machine : _machines)
        machine->cancel();
    if (_browser) {
        _browser.reset();
        Q_EMIT changed();
    }
}

void SpaceState::browse(int index)
{
    if (index < 0 || index >= int(_machines.size()))
        return;
    // A reference into the machine; the browser gets its own copy.
    const std::optional<Server>& server = _machines[size_t(index)]->server();
    // The new browser is built before the old one is freed, so its address differs and a page
    // comparing pointers notices the change.
    _browser = std::make_unique<SpaceBrowserState>(server, server ? QStringLiteral("/") : _home, _engine);
    Q_EMIT changed();
}

void SpaceState::closeBrowser()
{
    if (!_browser)
        return;
    _browser.reset();
    Q_EMIT changed();
}

} // namespace pellara

#include "moc_space_state.cpp"
