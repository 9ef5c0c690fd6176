/*
 * Turns the service's JSON into drive items and workspaces and puts a listing in order. An item
 * must have a textual id and name; its other fields fall back to a default when they are absent or
 * of the wrong type. The workspace list is read more loosely: entries without a usable id are
 * skipped, and a personal workspace heads the result even when the answer names none.
 */
#include "drive_records.h"

#include "core/natural_order.h"
#include "drive/drive_errors.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellara::drive {

// A valid date, not a null one, so createdAt can be compared and shown without a test.
QDateTime unknownCreationTime()
{
    // Astronomical year 0 is 1 BC, which Qt numbers -1 (it has no year 0).
    return QDateTime(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC);
}

DriveItem DriveItem::fromJson(const QJsonObject& json)
{
    const QJsonValue id = json.value(QLatin1String("id"));
    const QJsonValue name = json.value(QLatin1String("name"));
    if (!id.isString() || !name.isString())
        throw FormatError(QStringLiteral("item do Drive sem id ou nome"));
    DriveItem item;
    item.id = id.toString();
    item.name = name.toString();
    // Any other type, or none, makes the item a file.
    item.isFolder = json.value(QLatin1String("type")).toString() == QLatin1String("folder");
    const QJsonValue size = json.value(QLatin1String("size_bytes"));
    if (size.isDouble()) {
        const double bytes = size.toDouble();
        // Converting a double outside the range of qint64 is undefined in C++, so large values are
        // clamped just short of its limits: 1e19 becomes the maximum. A fraction is cut off,
        // 1536.7 giving 1536. A size that is not a number leaves 0.
        item.sizeBytes = bytes >= 9.2e18 ? std::numeric_limits<qint64>::max()
            : bytes <= -9.2e18           ? std::numeric_limits<qint64>::min()
                                         : qint64(bytes);
    }
    const QJsonValue created = json.value(QLatin1String("created_at"));
    QDateTime when = created.isString() ? QDateTime::fromString(created.toString(), Qt::ISODateWithMs) : QDateTime();
    // Kept as the instant it names (UTC): a conversion to local time per item asks the time
    // zone each time, the dearest step of reading a large listing.
    item.createdAt = when.isValid() ? when.toUTC() : unknownCreationTime();
    item.checksum = json.value(QLatin1String("checksum_sha256")).toString();
    // Only a JSON true counts; the text "true" or the number 1 reads as false.
    item.isTrashed = json.value(QLatin1String("is_trashed")).toBool(false);
    const QJsonValue updated = json.value(QLatin1String("updated_at"));
    if (updated.isString())
        item.updatedAt = QDateTime::fromString(updated.toString(), Qt::ISODateWithMs).toUTC();
    return item;
}

void sortForListing(QList<DriveItem>& items)
{
    // The name is returned by reference, so reading it for the sort copies no string.
    NaturalOrder().sort(items, [](const DriveItem& i) { return i.isFolder; }, [](const DriveItem& i) -> const QString& { return i.name; });
}

DriveWorkspace DriveWorkspace::personal()
{
    // The id is the one isPersonal() compares with, and workspacesFrom() must use the same.
    return { QStringLiteral("personal"), QStringLiteral("Arquivos Pessoais") };
}

QList<DriveWorkspace> workspacesFrom(const QJsonArray& list)
{
    DriveWorkspace personal = DriveWorkspace::personal();
    QList<DriveWorkspace> others;
    for (const QJsonValue& value : list) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const QJsonValue rawId = object.value(QLatin1String("id"));
        QString id;
        if (rawId.isString())
            id = rawId.toString();
        else if (rawId.isDouble()) {
            const double number = rawId.toDouble();
            // Whole numbers are printed as integers, because QString::number on a double keeps six
            // digits: 1234567 would become "1.23457e+06". The bound lies just under 2^53, up to
            // which a double holds every integer exactly.
            id = number == std::floor(number) && std::abs(number) < 9e15 ? QString::number(qint64(number))
                                                                         : QString::number(number);
        }
        if (id.isEmpty())
            continue;
        const QJsonValue name = object.value(QLatin1String("name"));
        // A missing or null name falls back to the id. A name that is neither text nor null is
        // shown as its JSON: QJsonDocument takes only arrays and objects, so the value is wrapped
        // in an array and the brackets are cut off again, [true] giving "true".
        const QString label = name.isUndefined() || name.isNull() ? id
            : name.isString()
            ? name.toString()
            : QString::fromUtf8(QJsonDocument(QJsonArray { name }).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        // The flagged entry changes only the label of the personal workspace; its own id and name
        // are not used.
        if (object.value(QLatin1String("personal")) == QJsonValue(true))
            personal = { QStringLiteral("personal"), QStringLiteral("Pessoal") };
        else
            others.append({ QStringLiteral("ws_corp_") + id, label });
    }
    // Added last, so the personal workspace leads wherever it stood in the answer.
    others.prepend(personal);
    return others;
}

} // namespace pellara::drive
