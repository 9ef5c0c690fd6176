#pragma once
// One machine's disk and memory figures, measured with the stats script: on this computer
// through "sh -s" (the file system of the home folder), on a server through ssh.

#include "remote/listing.h"
#include "remote/server.h"

#include <QObject>
#include <memory>
#include <optional>

namespace pellara {

class RecordStream;

class MachineStats : public QObject {
    Q_OBJECT
public:
    // `server` none: this computer, whose disk figure is the one holding `home`.
    MachineStats(std::optional<Server> server, QString home, QObject* parent = nullptr);
    ~MachineStats() override;

    const std::optional<Server>& server() const { return _server; }
    // "Este computador" or the server's name.
    QString title() const;

    // Starts a new measurement (the running one is killed).
    void load();
    void cancel();
    bool measuring() const { return _stream != nullptr; }
    // The last finished measurement, none while measuring or after a failure.
    const std::optional<Stats>& stats() const { return _stats; }
    const std::optional<QString>& error() const { return _error; }

Q_SIGNALS:
    void changed();

private:
    std::optional<Server> _server;
    QString _home;
    std::unique_ptr<RecordStream> _stream;
    QString _output;
    std::optional<Stats> _stats;
    std::optional<QString> _error;
};

// A bar's share in use: used ÷ (used + free), 0 when both are 0.
double usedFraction(const SpaceFigure& figure);
// FFE5484D above 0.9, the scheme's primary above 0.75, else FF30A46C.
enum class BarTone { danger, primary, good };
BarTone barTone(double fraction);
// formatBytes(free) + " livres de " + formatBytes(total) + "  ·  " + percent + "% em uso".
QString barText(const SpaceFigure& figure);

} // namespace pellara
