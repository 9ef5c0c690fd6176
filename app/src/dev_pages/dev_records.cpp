/*
 * Turns the engine's JSON answers into typed records and makes the developer pages' requests. Each
 * fromJson first takes the value as an object and then reads its fields by key; inventories decode
 * their nested lists through array and listOf, which call the element type's own fromJson. devGet
 * and devPost return undecoded JSON, which the callers hand to these readers or to freedBytesOf.
 */
#include "dev_pages/dev_records.h"

#include "core/async.h"
#include "core/json_fields.h"
#include "engine_client/engine_client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace pellara {

using namespace json_fields;

namespace {

// A missing key reads as undefined, which is no array either, so it is reported just like a wrong
// type.
QJsonArray array(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        typeError(key, "lista");
    return v.toArray();
}

// Works for a T with a static fromJson and keeps the engine's order, on which the "largest first"
// lists depend.
template <typename T> QList<T> listOf(const QJsonArray& a)
{
    QList<T> out;
    out.reserve(a.size());
    for (const QJsonValue& v : a)
        out.append(T::fromJson(v));
    return out;
}

} // namespace

// The braced values fill the struct in declaration order. Several neighbours share a type, so
// reordering the members in the header would swap them without a compile error.
DockerCategory DockerCategory::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    return { text(o, QStringLiteral("type")), integer(o, QStringLiteral("totalCount")),
        integer(o, QStringLiteral("activeCount")), integer(o, QStringLiteral("sizeBytes")),
        integer(o, QStringLiteral("reclaimableBytes")) };
}

DockerUsage DockerUsage::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    DockerUsage u;
    u.installed = truth(o, QStringLiteral("installed"));
    u.daemonRunning = truth(o, QStringLiteral("daemonRunning"));
    u.appRunning = truth(o, QStringLiteral("appRunning"));
    u.diskImagePath = text(o, QStringLiteral("diskImagePath"));
    u.dataFolder = text(o, QStringLiteral("dataFolder"));
    u.actualBytes = integer(o, QStringLiteral("actualBytes"));
    u.apparentBytes = integer(o, QStringLiteral("apparentBytes"));
    // Only an explicit null leaves the breakdown unset. A missing key is undefined, not null, and
    // goes on to array as an error, while an empty list gives a breakdown that is present but
    // empty.
    if (!o.value(QStringLiteral("breakdown")).isNull())
        u.breakdown = listOf<DockerCategory>(array(o, QStringLiteral("breakdown")));
    u.daemonProblem = text(o, QStringLiteral("daemonProblem"));
    u.startCommand = text(o, QStringLiteral("startCommand"));
    return u;
}

DockerImage DockerImage::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    return { text(o, QStringLiteral("repository")), text(o, QStringLiteral("tag")),
        integer(o, QStringLiteral("sizeBytes")) };
}

DockerVolume DockerVolume::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    return { text(o, QStringLiteral("name")), integer(o, QStringLiteral("sizeBytes")) };
}

DockerInventory DockerInventory::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    DockerInventory inv;
    inv.images = listOf<DockerImage>(array(o, QStringLiteral("images")));
    inv.volumes = listOf<DockerVolume>(array(o, QStringLiteral("volumes")));
    // Only the length is taken; the containers' own fields are not looked at.
    inv.containers = array(o, QStringLiteral("containers")).size();
    inv.buildCacheBytes = integer(o, QStringLiteral("buildCacheBytes"));
    return inv;
}

SimRuntime SimRuntime::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    SimRuntime r;
    r.identifier = text(o, QStringLiteral("identifier"));
    r.version = text(o, QStringLiteral("version"));
    r.build = text(o, QStringLiteral("build"));
    r.sizeBytes = integer(o, QStringLiteral("sizeBytes"));
    r.deletable = truth(o, QStringLiteral("deletable"));
    r.lastUsedAt = text(o, QStringLiteral("lastUsedAt"));
    r.state = text(o, QStringLiteral("state"));
    r.platform = text(o, QStringLiteral("platform"));
    return r;
}

AndroidDevice AndroidDevice::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    return { text(o, QStringLiteral("name")), text(o, QStringLiteral("displayName")),
        text(o, QStringLiteral("apiLevel")), text(o, QStringLiteral("tag")), text(o, QStringLiteral("abi")),
        integer(o, QStringLiteral("sizeBytes")), truth(o, QStringLiteral("running")) };
}

AndroidImage AndroidImage::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    AndroidImage i { text(o, QStringLiteral("path")), text(o, QStringLiteral("apiLevel")),
        text(o, QStringLiteral("tag")), text(o, QStringLiteral("abi")), integer(o, QStringLiteral("sizeBytes")), {} };
    // The list itself is required, but an element that is not a string becomes an empty name.
    for (const QJsonValue& v : array(o, QStringLiteral("usedBy")))
        i.usedBy.append(v.toString());
    return i;
}

AndroidInventory AndroidInventory::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    return { listOf<AndroidDevice>(array(o, QStringLiteral("devices"))),
        listOf<AndroidImage>(array(o, QStringLiteral("images"))) };
}

// Hands back the future without awaiting it, so a caller can hold two requests at once and await
// them afterwards.
QFuture<QJsonValue> devGet(EngineClient& client, const QString& path)
{
    return client._get(path, {}, EngineClient::Limit::slow);
}

// Path and body are taken by value so that they live in the coroutine's frame across the wait; the
// client is a reference and must outlive the call.
QCoro::Task<QJsonValue> devPost(EngineClient& client, QString path, QByteArray body)
{
    co_return co_await settled(client._post(path, body));
}

qint64 freedBytesOf(const QJsonValue& answer)
{
    // An answer that is not an object reads as an empty one, so the value is undefined and the
    // result 0.
    const QJsonValue freed = answer.toObject().value(QStringLiteral("freedBytes"));
    if (!freed.isDouble())
        return 0;
    // Whole numbers keep their full 64-bit value; others are rounded within range.
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    // toInteger returns the given default when the number is not whole, so the lowest qint64
    // serves as the mark for that. 1536 returns here; 1536.6 goes on and is rounded to 1537.
    if (const qint64 exact = freed.toInteger(none); exact != none)
        return exact;
    const double bytes = std::round(freed.toDouble());
    // The limit lies just under the qint64 maximum of about 9.22e18, which keeps the conversion
    // from double in range.
    return std::abs(bytes) < 9.0e18 ? qint64(bytes) : 0; // past any disk: nonsense
}

} // namespace pellara
