#include "core/file_entry.h"

#include "core/json_fields.h"

#include <ctime>

namespace pellara {

using namespace json_fields;

namespace {

// The local date and time of `secs`, by the C library's rules for the zone as it last read
// it (call tzset() to read it again). QDateTime's LocalTime re-reads the zone for each
// value, which is most of the cost of decoding a long listing.
QDateTime localDateTime(qint64 secs)
{
    const std::time_t at = std::time_t(secs);
    std::tm local {};
    if (!localtime_r(&at, &local))
        return QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
    return QDateTime::fromSecsSinceEpoch(secs, Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

} // namespace

FileEntry FileEntry::fromJson(const QJsonValue& json)
{
    const QJsonObject o = object(json);
    FileEntry e;
    e.name = text(o, QStringLiteral("name"));
    e.path = text(o, QStringLiteral("path"));
    e.isDir = truth(o, QStringLiteral("isDir"));
    e.size = integer(o, QStringLiteral("size"));
    e.modified = localDateTime(integer(o, QStringLiteral("modTime")));
    e.isLink = truth(o, QStringLiteral("isLink"));
    e.linkTarget = text(o, QStringLiteral("linkTarget"));
    e.broken = truth(o, QStringLiteral("broken"));
    return e;
}

} // namespace pellara
