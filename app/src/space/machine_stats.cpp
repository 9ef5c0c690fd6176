#include "space/machine_stats.h"

#include "core/format_bytes.h"
#include "platform/ssh.h"

#include <cmath>

namespace pellara {

MachineStats::MachineStats(std::optional<Server> server, QString home, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
    , _home(std::move(home))
{
}

MachineStats::~MachineStats() = default;

QString MachineStats::title() const
{
    return _server ? _server->name : QStringLiteral("Este computador");
}

void MachineStats::load()
{
    _stream.reset();
    _output.clear();
    _stats.reset();
    _error.reset();
    const QString script = _server ? statsScript() : localStatsScript(_home);
    _stream = Ssh::records(script, _server ? std::optional(_server->target()) : std::nullopt);
    RecordStream* stream = _stream.get();
    connect(stream, &RecordStream::record, this, [this](const QString& text) { _output += text; });
    connect(stream, &RecordStream::failed, this, [this](const QString& message) { _error = message; });
    connect(stream, &RecordStream::finished, this, [this, stream] {
        if (_stream.get() != stream)
            return;
        if (!_error)
            _stats = parseStats(_output);
        _stream.release()->deleteLater();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void MachineStats::cancel()
{
    if (_stream) {
        _stream.reset();
        Q_EMIT changed();
    }
}

double usedFraction(const SpaceFigure& figure)
{
    const double sum = double(figure.used) + double(figure.free);
    return sum <= 0 ? 0.0 : double(figure.used) / sum;
}

BarTone barTone(double fraction)
{
    if (fraction > 0.9)
        return BarTone::danger;
    if (fraction > 0.75)
        return BarTone::primary;
    return BarTone::good;
}

QString barText(const SpaceFigure& figure)
{
    return formatBytes(figure.free) + QStringLiteral(" livres de ") + formatBytes(figure.total)
        + QStringLiteral("  ·  ") + QString::number(std::lround(usedFraction(figure) * 100))
        + QStringLiteral("% em uso");
}

} // namespace pellara

#include "moc_machine_stats.cpp"
