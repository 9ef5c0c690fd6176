#include "dev_pages/simulators_state.h"

#include "core/async.h"
#include "core/format_bytes.h"
#include "core/json_fields.h"
#include "core/latest_load.h"
#include "core/named_child.h"
#include "engine_client/engine_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace pellara {

SimulatorsState::SimulatorsState(EngineClient& client, QObject* parent)
    : QObject(parent)
    , _client(client)
{
}

SimulatorsState& SimulatorsState::of(EngineClient& client)
{
    return namedChild<SimulatorsState>(
        client, QStringLiteral("pellara-simulators-state"), [&client] { return new SimulatorsState(client, &client); });
}

void SimulatorsState::_reload()
{
    _load.state = LoadState::pending;
    Q_EMIT changed();
    detach(loadLatest(
        this, _load, settled(devGet(_client, QStringLiteral("/api/v1/simulators/runtimes"))),
        [this](const QJsonValue& answer) {
            if (!answer.isArray())
                throw AppError(QStringLiteral("Resposta inesperada do engine: lista esperada."));
            QList<SimRuntime> runtimes;
            for (const QJsonValue& v : answer.toArray())
                runtimes.append(SimRuntime::fromJson(v));
            _runtimes = std::move(runtimes);
        },
        [this] { Q_EMIT changed(); }));
}

QString SimulatorsState::title(const SimRuntime& r)
{
    return QStringLiteral("%1 %2 (%3)").arg(r.platform, r.version, r.build);
}

QString SimulatorsState::subtitle(const SimRuntime& r)
{
    return QStringLiteral("%1, %2, último uso: %3")
        .arg(formatBytes(r.sizeBytes), r.state, r.lastUsedAt.isEmpty() ? QStringLiteral("nunca") : r.lastUsedAt);
}

QString SimulatorsState::confirmText(const SimRuntime& r)
{
    return title(r) + QStringLiteral(" será removido.");
}

QCoro::Task<> SimulatorsState::remove(SimRuntime runtime)
{
    QPointer self(this);
    const QByteArray body = QJsonDocument(QJsonObject { { QStringLiteral("identifier"), runtime.identifier } })
                                .toJson(QJsonDocument::Compact);
    try {
        co_await devPost(_client, QStringLiteral("/api/v1/simulators/runtimes/delete"), body);
    } catch (const AppError& e) {
        if (self)
            Q_EMIT notice(QStringLiteral("Falha: ") + e.message());
    }
    if (self)
        _reload();
}

} // namespace pellara

#include "moc_simulators_state.cpp"
