/*
 * Measures one machine and turns the result into figures, bar texts and colour tones. load()
 * starts up to two readings, a script whose output is collected in a record stream and, with an
 * engine, the engine's disk list. measuring() stays true until both have ended, and diskFigures()
 * gives nothing before that. Observers read the getters again on changed().
 */
#include "space/machine_stats.h"

#include "core/format_bytes.h"
#include "engine_client/disk_share.h"
#include "engine_client/engine_client.h"
#include "platform/ssh.h"

#include <cmath>

namespace pellara {

// `_engine` tests the member `_server`, which is declared earlier and so already set. A server
// drops the engine even if one is passed.
MachineStats::MachineStats(std::optional<Server> server, QString home, EngineClient* engine, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
    , _home(std::move(home))
    , _engine(_server ? nullptr : engine)
{
    // Keeps measuring() false until the first load().
    _disksLoad.state = LoadState::ready;
}

QList<DiskFigure> MachineStats::diskFigures() const
{
    QList<DiskFigure> out;
    // One of the two readings may be in already; holding it back keeps bars from changing source
    // halfway.
    if (measuring())
        return out;
    if (_engine && _disksLoad.state == LoadState::ready) {
        for (const DiskInfo& d : _disks)
            out.append({ d.name, { d.totalBytes, d.usedBytes, d.freeBytes } });
    } else if (_stats && _stats->disk) {
        out.append({ QStringLiteral("Disco"), *_stats->disk });
    }
    return out;
}

MachineStats::~MachineStats() = default;

QString MachineStats::title() const
{
    return _server ? _server->name : QStringLiteral("Este computador");
}

void MachineStats::load()
{
    // Destroying the old stream first keeps its records out of the new `_output`.
    _stream.reset();
    _output.clear();
    _stats.reset();
    _error.reset();
    if (_engine) {
        _disksLoad.state = LoadState::pending;
        _disksLoad.error.clear();
        detach(loadLatest(
            this, _disksLoad, settled(_engine->disks()),
            [this](const QList<DiskInfo>& all) { _disks = shownDisks(all); }, [this] { Q_EMIT changed(); }));
    }
    const QString script = _server ? statsScript() : localStatsScript(_home);
    _stream = Ssh::records(script, _server ? std::optional(_server->target()) : std::nullopt);
    RecordStream* stream = _stream.get();
    connect(stream, &RecordStream::record, this, [this](const QString& text) { _output += text; });
    // Only stored here: observers learn of it when finished emits changed().
    connect(stream, &RecordStream::failed, this, [this](const QString& message) { _error = message; });
    connect(stream, &RecordStream::finished, this, [this, stream] {
        // Acts only for the stream still owned.
        if (_stream.get() != stream)
            return;
        if (!_error)
            _stats = parseStats(_output);
        // The stream is the sender of this signal, so it cannot be deleted here. release() also
        // clears `_stream`, so measuring() no longer counts it when changed() is emitted.
        _stream.release()->deleteLater();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void MachineStats::cancel()
{
    const bool disks = _disksLoad.state == LoadState::pending;
    if (disks) {
        _disksLoad.drop();
        _disksLoad.state = LoadState::failed; // a stopped reading shows no engine figure
    }
    // An idle machine emits nothing. No error is set, so a stopped measurement does not look like
    // a failed one.
    if (_stream || disks) {
        _stream.reset();
        Q_EMIT changed();
    }
}

double usedFraction(const SpaceFigure& figure)
{
    return usedShare(figure.used, figure.free);
}

// The limits are exclusive: 0.9 is still primary and 0.75 still good.
BarTone barTone(double fraction)
{
    if (fraction > 0.9)
        return BarTone::danger;
    if (fraction > 0.75)
        return BarTone::primary;
    return BarTone::good;
}

// The percentage is not used ÷ total: with 60 used, 20 free and a total of 100 it is 60 ÷ 80,
// shown as 75%.
QString barText(const SpaceFigure& figure)
{
    return formatBytes(figure.free) + QStringLiteral(" livres de ") + formatBytes(figure.total)
        + QStringLiteral("  ·  ") + QString::number(std::lround(usedFraction(figure) * 100))
        + QStringLiteral("% em uso");
}

} // namespace pellara

#include "moc_machine_stats.cpp"
