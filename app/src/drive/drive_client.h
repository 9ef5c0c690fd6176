#pragma once
// The drive page's small client: the items of a folder and the bytes of a file, for one
// workspace (none: the personal one). Its calls end after a minute without any byte moving;
// what they read whole is bounded in size.

#include "drive/drive_records.h"
#include "drive/http_wait.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QMap>
#include <QNetworkAccessManager>

#include <memory>
#include <optional>

namespace pellara::drive {

class DriveClient {
public:
    DriveClient(QString token, std::optional<QString> workspaceId, QString baseUrl);

    const QString& token() const { return _token; }
    const std::optional<QString>& workspaceId() const { return _workspaceId; }
    const QString& baseUrl() const { return _baseUrl; }

    // Children of `parentId`, or of the workspace's top level; folders first.
    QCoro::Task<QList<DriveItem>> list(std::optional<QString> parentId = std::nullopt) const;
    // At most `declaredSize` bytes (the item's size); without one, at most fileBytesLimit.
    QCoro::Task<QByteArray> download(QString id, std::optional<qint64> declaredSize = std::nullopt) const;

    static constexpr qint64 fileBytesLimit = qint64(512) << 20;
    // Tests shorten them.
    int transferLimitMs = 60000;
    qint64 listingLimitBytes = listingBytesLimit;

    QMap<QByteArray, QByteArray> _headers() const;
    // GET /api/v1/items: the `data` of an enveloped answer (Undefined when absent), else the value.
    QCoro::Task<QJsonValue> _get(QMap<QString, QString> query) const;
    // GET with the session's headers: the body of a 200, at most `maxBytes` of it;
    // DriveUnauthorized on 401, else an HttpStatusError naming the status (with `bodyInError`,
    // the sentence for the answer's reason instead).
    QCoro::Task<QByteArray> _fetch(QUrl url, bool bodyInError, qint64 maxBytes) const;

private:
    QString _token;
    std::optional<QString> _workspaceId;
    QString _baseUrl;
    std::unique_ptr<QNetworkAccessManager> _http; // one per client
};

} // namespace pellara::drive
