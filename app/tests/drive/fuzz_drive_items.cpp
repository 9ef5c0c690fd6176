// libFuzzer target: the service's item and workspace JSON. An item either reads with the
// id and name it was given or fails with FormatError; workspaces always start with the
// personal one and shared ids carry their prefix.
#include "drive/drive_errors.h"
#include "drive/drive_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pellara::drive;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QJsonArray list = document.isArray() ? document.array() : QJsonArray { document.object() };
    for (const QJsonValue& value : list) {
        const QJsonObject object = value.toObject();
        try {
            const DriveItem item = DriveItem::fromJson(object);
            if (item.id != object.value(QLatin1String("id")).toString()
                || item.name != object.value(QLatin1String("name")).toString() || !item.createdAt.isValid())
                std::abort();
        } catch (const FormatError&) {
            if (object.value(QLatin1String("id")).isString() && object.value(QLatin1String("name")).isString())
                std::abort();
        }
    }
    const QList<DriveWorkspace> workspaces = workspacesFrom(list);
    if (workspaces.isEmpty() || workspaces.first().id != QLatin1String("personal"))
        std::abort();
    for (qsizetype i = 1; i < workspaces.size(); ++i)
        if (!workspaces[i].id.startsWith(QLatin1String("ws_corp_")) || workspaces[i].id.size() <= 8)
            std::abort();
    return 0;
}
