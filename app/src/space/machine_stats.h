#pragma once
// One machine's disk and memory figures, measured with the stats script: on a server through
// ssh; on this computer the memory through "sh -s" and the disks from the engine's disks
// route, the same disks and figures as the cleanup page.

#include "core/latest_load.h"
#include "engine_client/route_records.h"
#include "remote/listing.h"
#include "remote/server.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace pellara {

class EngineClient;
class RecordStream;

// One disk bar: "Disco" on a server, the disk's name on this computer.
struct DiskFigure {
    QString label;
    SpaceFigure figure;
};

class MachineStats : public QObject {
    Q_OBJECT
public:
    // `server` none: this computer, whose disks come from `engine` (not owned, outlives the
    // stats; none: the stats script's disk of `home`).
    MachineStats(std::optional<Server> server, QString home, EngineClient* engine = nullptr, QObject* parent = nullptr);
    ~MachineStats() override;

    const std::optional<Server>& server() const { return _server; }
    // "Este computador" or the server's name.
    QString title() const;

    // Starts a new measurement (the running one is killed).
    void load();
    void cancel();
    bool measuring() const { return _stream != nullptr || _disksLoad.state == LoadState::pending; }
    // The last finished measurement, none while measuring or after a failure.
    const std::optional<Stats>& stats() const { return _stats; }
    const std::optional<QString>& error() const { return _error; }
    // The disk bars once measured: the engine's shown disks here (the stats script's disk
    // when the engine failed), the stats' disk on a server.
    QList<DiskFigure> diskFigures() const;

Q_SIGNALS:
    void changed();

private:
    std::optional<Server> _server;
    QString _home;
    std::unique_ptr<RecordStream> _stream;
    QString _output;
    std::optional<Stats> _stats;
    std::optional<QString> _error;
    EngineClient* _engine = nullptr;
    LoadSlot _disksLoad; // ready while no engine reading is under way
    QList<DiskInfo> _disks;
};

// A bar's share in use: used ÷ (used + free), 0 when both are 0.
double usedFraction(const SpaceFigure& figure);
// FFE5484D above 0.9, the scheme's primary above 0.75, else FF30A46C.
enum class BarTone { danger, primary, good };
BarTone barTone(double fraction);
// formatBytes(free) + " livres de " + formatBytes(total) + "  ·  " + percent + "% em uso".
QString barText(const SpaceFigure& figure);

} // namespace pellara
