/*
 * Holds the simulator runtimes and Android devices and images that the page shows, and deletes
 * them on request. _reload fetches both lists, checks and decodes them, and only then replaces the
 * members, emitting changed around the load. The title, subtitle and confirmation texts are built
 * from the records. trash and remove post a deletion and then reload, so the lists shown come from
 * the engine's answer rather than from local edits.
 */
#include "dev_pages/simulators_state.h"

#include "core/async.h"
#include "core/format_bytes.h"
#include "core/latest_load.h"
#include "core/named_child.h"
#include "engine_client/engine_client.h"

#include <QHash>
#include <algorithm>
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

// One shared instance for the client, owned by it as a child, so the _client reference stays valid
// for the instance's life.
SimulatorsState& SimulatorsState::of(EngineClient& client)
{
    return namedChild<SimulatorsState>(
        client, QStringLiteral("pellara-simulators-state"), [&client] { return new SimulatorsState(client, &client); });
}

namespace {

// The two raw answers, carried together from bothLists to the decoding in _reload.
struct Lists {
    QJsonValue runtimes;
    QJsonValue android;
};

QCoro::Task<Lists> bothLists(EngineClient& client)
{
    // Sent before the runtimes request is awaited, so that the two overlap.
    QFuture<QJsonValue> android = devGet(client, QStringLiteral("/api/v1/simulators/android"));
    // The runtimes start as an empty array, not null: where they are not asked for, the array
    // check in _reload must still pass.
    Lists lists { QJsonArray(), QJsonValue() };
    if (SimulatorsState::asksForRuntimes)
        lists.runtimes = co_await settled(devGet(client, QStringLiteral("/api/v1/simulators/runtimes")));
    lists.android = co_await settled(android);
    co_return lists;
}

} // namespace

void SimulatorsState::_reload()
{
    _load.state = LoadState::pending;
    Q_EMIT changed();
    detach(loadLatest(
        this, _load, bothLists(_client),
        [this](const Lists& answer) {
            // Thrown before a member is written, so an answer of the wrong shape leaves the
            // earlier lists in place.
            if (!answer.runtimes.isArray())
                throw AppError(QStringLiteral("Resposta inesperada do engine: lista esperada."));
            // Decoded into a local list first. _runtimes is assigned only after the Android
            // inventory has decoded too, so an error in either leaves both members as they were.
            QList<SimRuntime> runtimes;
            for (const QJsonValue& v : answer.runtimes.toArray())
                runtimes.append(SimRuntime::fromJson(v));
            _android = AndroidInventory::fromJson(answer.android);
            _runtimes = std::move(runtimes);
        },
        [this] { Q_EMIT changed(); }));
}

// For example, platform "iOS", version "17.0" and build "21A328" give "iOS 17.0 (21A328)".
QString SimulatorsState::title(const SimRuntime& r)
{
    return QStringLiteral("%1 %2 (%3)").arg(r.platform, r.version, r.build);
}

// An empty last-use time is shown as "nunca".
QString SimulatorsState::subtitle(const SimRuntime& r)
{
    return QStringLiteral("%1, %2, último uso: %3")
        .arg(formatBytes(r.sizeBytes), r.state, r.lastUsedAt.isEmpty() ? QStringLiteral("nunca") : r.lastUsedAt);
}

QString SimulatorsState::confirmText(const SimRuntime& r)
{
    return title(r) + QStringLiteral(" será removido.");
}

// Three outcomes: "34" gives "Android 14 (API 34)", a level not in the table such as "99" gives
// "API 99", and an empty level gives plain "Android". A new Android release needs a row here to
// show its version.
QString SimulatorsState::androidVersion(const QString& apiLevel)
{
    static const QHash<QString, QString> versions {
        { QStringLiteral("21"), QStringLiteral("5.0") },
        { QStringLiteral("22"), QStringLiteral("5.1") },
        { QStringLiteral("23"), QStringLiteral("6") },
        { QStringLiteral("24"), QStringLiteral("7.0") },
        { QStringLiteral("25"), QStringLiteral("7.1") },
        { QStringLiteral("26"), QStringLiteral("8.0") },
        { QStringLiteral("27"), QStringLiteral("8.1") },
        { QStringLiteral("28"), QStringLiteral("9") },
        { QStringLiteral("29"), QStringLiteral("10") },
        { QStringLiteral("30"), QStringLiteral("11") },
        { QStringLiteral("31"), QStringLiteral("12") },
        { QStringLiteral("32"), QStringLiteral("12L") },
        { QStringLiteral("33"), QStringLiteral("13") },
        { QStringLiteral("34"), QStringLiteral("14") },
        { QStringLiteral("35"), QStringLiteral("15") },
        { QStringLiteral("36"), QStringLiteral("16") },
    };
    if (apiLevel.isEmpty())
        return QStringLiteral("Android");
    const auto it = versions.constFind(apiLevel);
    return it == versions.cend() ? QStringLiteral("API ") + apiLevel
                                 : QStringLiteral("Android %1 (API %2)").arg(*it, apiLevel);
}

QString SimulatorsState::imageKind(const QString& tag)
{
    static const QHash<QString, QString> kinds {
        { QStringLiteral("google_apis_playstore"), QStringLiteral("Google Play") },
        { QStringLiteral("google_apis"), QStringLiteral("Google APIs") },
        { QStringLiteral("default"), QStringLiteral("AOSP") },
        { QStringLiteral("android-tv"), QStringLiteral("Android TV") },
        { QStringLiteral("google-tv"), QStringLiteral("Google TV") },
        { QStringLiteral("android-wear"), QStringLiteral("Wear OS") },
        { QStringLiteral("android-automotive"), QStringLiteral("Android Automotive") },
    };
    // A tag not in the table is shown as it stands; an empty one stays empty and is dropped later
    // by joinedParts.
    return kinds.value(tag, tag);
}

namespace {

// Skips empty parts, so an absent tag or ABI leaves no stray separator.
QString joinedParts(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" · "));
}

} // namespace

// Two lines, the second being the running state. Level "34", tag "google_apis" and ABI "arm64-v8a"
// make the first "Android 14 (API 34) · Google APIs · arm64-v8a".
QString SimulatorsState::subtitle(const AndroidDevice& d)
{
    return joinedParts({ androidVersion(d.apiLevel), imageKind(d.tag), d.abi }) + QStringLiteral("\n")
        + (d.running ? QStringLiteral("Em execução") : QStringLiteral("Parado"));
}

QString SimulatorsState::title(const AndroidImage& i)
{
    return joinedParts({ androidVersion(i.apiLevel), imageKind(i.tag), i.abi });
}

// Not static like the other texts, because it looks up the loaded devices: usedBy holds device
// names, while the user sees display names. A name without a loaded device is shown as it is.
QString SimulatorsState::subtitle(const AndroidImage& i) const
{
    if (i.usedBy.isEmpty())
        return QStringLiteral("Nenhum emulador usa esta imagem");
    QStringList shown;
    for (const QString& name : i.usedBy) {
        const auto d = std::find_if(_android.devices.cbegin(), _android.devices.cend(),
            [&name](const AndroidDevice& device) { return device.name == name; });
        shown << (d == _android.devices.cend() ? name : d->displayName);
    }
    return QStringLiteral("Usada por ") + shown.join(QStringLiteral(", "));
}

QString SimulatorsState::confirmText(const AndroidDevice& d)
{
    // Both values go into one arg call, so a "%2" inside a device's name is not taken for a
    // placeholder.
    return QStringLiteral("“%1” (%2) vai para a Lixeira com os dados e instantâneos dele.")
        .arg(d.displayName, formatBytes(d.sizeBytes));
}

// Takes the device by value, because a reload during the wait may replace the list it came from
// and its name is still needed for the notice.
QCoro::Task<> SimulatorsState::trash(AndroidDevice device)
{
    QPointer self(this);
    // Built through QJsonDocument so that quotes and backslashes in a name are escaped.
    const QByteArray body
        = QJsonDocument(QJsonObject { { QStringLiteral("name"), device.name } }).toJson(QJsonDocument::Compact);
    QString text;
    try {
        co_await devPost(_client, QStringLiteral("/api/v1/simulators/android/delete"), body);
        text = QStringLiteral("“%1” foi para a Lixeira.").arg(device.displayName);
    } catch (const AppError& e) {
        text = QStringLiteral("Falha: ") + e.message();
    }
    // The state may be gone after the await, so nothing of it is used before this check.
    if (!self)
        co_return;
    Q_EMIT notice(text);
    _reload();
}

// Gives a notice only on failure; a success shows in the reloaded list. The reload follows in both
// cases, provided the object still exists.
QCoro::Task<> SimulatorsState::remove(SimRuntime runtime)
{
    QPointer self(this);
    const QByteArray body = QJsonDocument(QJsonObject { { QStringLiteral("identifier"), runtime.identifier } })
                                .toJson(QJsonDocument::Compact);
    try {
        co_await devPost(_client, QStringLiteral("/api/v1/simulators/runtimes/delete"), body);
    } catch (const AppError& e) {
        // The await that failed may have outlasted the object, so the signal needs the check as
        // well.
        if (self)
            Q_EMIT notice(QStringLiteral("Falha: ") + e.message());
    }
    if (self)
        _reload();
}

} // namespace pellara

#include "moc_simulators_state.cpp"
