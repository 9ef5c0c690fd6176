#pragma once
// The space section's state, one per process: a measurement per machine (this computer and
// each saved server) and the browser opened from one of them. The page widget is rebuilt
// whenever the section is shown and calls open() and close(); leaving the page stops every
// measurement.

#include "space/machine_stats.h"
#include "space/space_browser_state.h"

#include <QObject>
#include <memory>
#include <vector>

namespace pellara {

class EngineClient;

class SpaceState : public QObject {
    Q_OBJECT
public:
    static SpaceState& instance();
    // `engine` (not owned, outlives the state) measures this computer's folders.
    SpaceState(QString storePath, QString home, EngineClient& engine, QObject* parent = nullptr);
    ~SpaceState() override;

    // Reads the saved servers (a failure leaves none) and measures every machine.
    void open();
    // Stops every measurement and closes the browser.
    void close();

    const QString& home() const { return _home; }
    // This computer first, then the servers in their saved order.
    const std::vector<std::unique_ptr<MachineStats>>& machines() const { return _machines; }
    bool hasServers() const { return _machines.size() > 1; }

    // Opens the browser for machine `index`: the home folder here, "/" on a server.
    void browse(int index);
    void closeBrowser();
    SpaceBrowserState* browser() const { return _browser.get(); }

Q_SIGNALS:
    // The set of machines or the browser changed (not each measurement: see MachineStats).
    void changed();

private:
    QString _storePath;
    QString _home;
    EngineClient& _engine;
    std::vector<std::unique_ptr<MachineStats>> _machines;
    std::unique_ptr<SpaceBrowserState> _browser;
};

} // namespace pellara
