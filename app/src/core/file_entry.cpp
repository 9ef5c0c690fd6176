#include "core/file_entry.h"

#include "core/json_fields.h"

namespace pellara {

using namespace json_fields;

FileEntry FileEntry::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    FileEntry e;
    e.name = text(o, QStringLiteral("name"));
    e.path = text(o, QStringLiteral("path"));
    e.isDir = truth(o, QStringLiteral("isDir"));
    e.size = integer(o, QStringLiteral("size"));
    e.modified = QDateTime::fromMSecsSinceEpoch(integer(o, QStringLiteral("modTime")) * 1000).toLocalTime();
    e.isLink = truth(o, QStringLiteral("isLink"));
    e.linkTarget = text(o, QStringLiteral("linkTarget"));
    e.broken = truth(o, QStringLiteral("broken"));
    return e;
}

} // namespace pellara
