/*
 * Turns the engine's JSON answers into plain records. Each fromJson here takes the value as an
 * object, then fills a default-constructed record through the json_fields helpers. listFromJson
 * builds whole lists on top of them, one T::fromJson call per element, while SizedItem is decoded
 * singly, as SizeStream does for its lines.
 */
#include "engine_client/route_records.h"

#include "core/app_error.h"
#include "core/json_fields.h"

#include <QJsonArray>

namespace pellara {

using namespace json_fields;

CleanupTarget CleanupTarget::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    CleanupTarget t;
    t.id = text(o, QStringLiteral("id"));
    t.label = text(o, QStringLiteral("label"));
    t.path = text(o, QStringLiteral("path"));
    return t;
}

CleanupItem CleanupItem::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    CleanupItem i;
    i.name = text(o, QStringLiteral("name"));
    i.path = text(o, QStringLiteral("path"));
    i.isDir = truth(o, QStringLiteral("isDir"));
    i.sizeBytes = integer(o, QStringLiteral("sizeBytes"));
    // Looked up directly so that a missing or non-text category (7, say) leaves the default
    // "others" standing. Only the type is tested: a string is kept as it came.
    if (const QJsonValue category = o.value(QStringLiteral("category")); category.isString())
        i.category = category.toString();
    return i;
}

DiskInfo DiskInfo::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    DiskInfo d;
    d.name = text(o, QStringLiteral("name"));
    d.kind = text(o, QStringLiteral("kind"));
    d.totalBytes = integer(o, QStringLiteral("totalBytes"));
    d.mountedOn = text(o, QStringLiteral("mountedOn"));
    d.usedBytes = integer(o, QStringLiteral("usedBytes"));
    d.freeBytes = integer(o, QStringLiteral("freeBytes"));
    d.usedRatio = number(o, QStringLiteral("usedRatio"));
    return d;
}

SizedItem SizedItem::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    SizedItem i;
    i.name = text(o, QStringLiteral("name"));
    i.isDir = truth(o, QStringLiteral("isDir"));
    i.size = integer(o, QStringLiteral("size"));
    return i;
}

// An element whose fromJson throws ends the whole call, so the caller gets a complete list or
// none. An empty array gives an empty list.
template <typename T> QList<T> listFromJson(const QJsonValue& json)
{
    if (!json.isArray())
        throw AppError(QStringLiteral("Resposta inesperada do engine: lista esperada."));
    QList<T> out;
    const QJsonArray array = json.toArray();
    out.reserve(array.size());
    for (const QJsonValue& v : array)
        out.append(T::fromJson(v));
    return out;
}

// The template's body is visible only in this source, so callers elsewhere link against these
// instantiations; a list of another record type needs its own line here.
template QList<FileEntry> listFromJson<FileEntry>(const QJsonValue&);
template QList<CleanupTarget> listFromJson<CleanupTarget>(const QJsonValue&);
template QList<CleanupItem> listFromJson<CleanupItem>(const QJsonValue&);
template QList<DiskInfo> listFromJson<DiskInfo>(const QJsonValue&);

} // namespace pellara
