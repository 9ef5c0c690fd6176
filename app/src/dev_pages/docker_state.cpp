/*
 * Holds what the Docker page shows and runs its actions. reload marks the slot pending, fetches
 * usage and inventory together and decodes both into the members, with changed emitted at the
 * start and again through the load's callback. The text methods only format those members or the
 * record passed in. The three actions differ just in route and body: _action posts, reports the
 * outcome through notice and reloads.
 */
#include "dev_pages/docker_state.h"

#include "core/async.h"
#include "core/format_bytes.h"
#include "core/latest_load.h"
#include "core/named_child.h"
#include "engine_client/engine_client.h"

#include <QJsonObject>
#include <QPointer>

namespace pellara {

DockerState::DockerState(EngineClient& client, QObject* parent)
    : QObject(parent)
    , _client(client)
{
}

// The instance is created as a child of the client, which therefore outlives it and keeps the
// _client reference valid.
DockerState& DockerState::of(EngineClient& client)
{
    return namedChild<DockerState>(
        client, QStringLiteral("pellara-docker-state"), [&client] { return new DockerState(client, &client); });
}

namespace {

// Both at once; the pair fails when either fails.
QCoro::Task<std::pair<QJsonValue, QJsonValue>> usageAndInventory(EngineClient& client)
{
    // Both requests are made before the first await, so they overlap and the wait is about that of
    // the slower one.
    QFuture<QJsonValue> usage = devGet(client, QStringLiteral("/api/v1/docker/usage"));
    QFuture<QJsonValue> inventory = devGet(client, QStringLiteral("/api/v1/docker/inventory"));
    QJsonValue u = co_await settled(usage);
    QJsonValue i = co_await settled(inventory);
    co_return std::pair { std::move(u), std::move(i) };
}

} // namespace

void DockerState::reload()
{
    // Set and announced before the request, so that the page can show the load under way.
    _load.state = LoadState::pending;
    Q_EMIT changed();
    detach(loadLatest(
        this, _load, usageAndInventory(_client),
        [this](std::pair<QJsonValue, QJsonValue> answers) {
            _usage = DockerUsage::fromJson(answers.first);
            _inventory = DockerInventory::fromJson(answers.second);
        },
        [this] { Q_EMIT changed(); }));
}

QString DockerState::diskTitle() const
{
    return QStringLiteral("Disco virtual: %1 em uso (aparente %2)")
        .arg(formatBytes(_usage.actualBytes), formatBytes(_usage.apparentBytes));
}

QString DockerState::diskSubtitle() const
{
    return _usage.diskImagePath + QStringLiteral("\nDaemon: ")
        + (_usage.daemonRunning ? QStringLiteral("ligado") : QStringLiteral("desligado"));
}

QString DockerState::notInstalledText()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Docker não encontrado neste Mac.");
#else
    return QStringLiteral("O Docker não está instalado");
#endif
}

// Only "permission" has its own title; other values, an empty one included, read as Docker not
// running.
QString DockerState::daemonDownTitle() const
{
    return _usage.daemonProblem == QLatin1String("permission")
        ? QStringLiteral("Sem permissão para usar o Docker")
        : QStringLiteral("O Docker não está rodando");
}

QString DockerState::daemonDownHint() const
{
    if (_usage.daemonProblem == QLatin1String("permission"))
        return QStringLiteral("Para usar o Docker sem sudo, execute sudo usermod -aG docker $USER e entre de novo "
                              "na sessão.");
    // With no known start command there is nothing to suggest, and the hint is empty.
    if (_usage.startCommand.isEmpty())
        return {};
    return QStringLiteral("Para iniciá-lo, execute: ") + _usage.startCommand;
}

// For example, type "Images" with 12 in total and 3 active gives "Images: 12 (3 ativos)".
QString DockerState::categoryTitle(const DockerCategory& c)
{
    return QStringLiteral("%1: %2 (%3 ativos)").arg(c.type).arg(c.totalCount).arg(c.activeCount);
}

QString DockerState::categoryTrailing(const DockerCategory& c)
{
    return formatBytes(c.sizeBytes) + QStringLiteral(", recuperável ") + formatBytes(c.reclaimableBytes);
}

QString DockerState::imageTitle(const DockerImage& i)
{
    return i.repository + QLatin1Char(':') + i.tag;
}

QCoro::Task<> DockerState::prune()
{
    return _action(QStringLiteral("/api/v1/docker/prune"), QByteArrayLiteral("{}"));
}

// Unlike the two prunes, this body carries an explicit confirm flag, so call it only after the
// user has agreed.
QCoro::Task<> DockerState::reset()
{
    return _action(QStringLiteral("/api/v1/docker/reset"), QByteArrayLiteral("{\"confirm\":true}"));
}

QCoro::Task<> DockerState::pruneBuildCache()
{
    return _action(QStringLiteral("/api/v1/docker/build-cache/prune"), QByteArrayLiteral("{}"));
}

// Shared course of the three actions. The text is prepared in either branch, so success and an
// AppError both lower the counter, give one notice and reload.
QCoro::Task<> DockerState::_action(QString path, QByteArray body)
{
    // The object may be destroyed during the await; the guarded pointer tells, and no member may
    // be touched before it is checked.
    QPointer self(this);
    ++_running;
    QString text;
    try {
        const QJsonValue answer = co_await devPost(_client, path, body);
        text = QStringLiteral("Liberado: ") + formatBytes(freedBytesOf(answer));
    } catch (const AppError& e) {
        text = QStringLiteral("Falha: ") + e.message();
    }
    if (!self)
        co_return;
    --_running;
    Q_EMIT notice(text);
    // Reloads after a failure as well, since the action may have changed something before it
    // failed.
    reload();
}

} // namespace pellara

#include "moc_docker_state.cpp"
