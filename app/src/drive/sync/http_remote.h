#pragma once
// The drive service as the sync engines use it, for any workspace: the read side
// (HttpSyncRemote: folder listings, streamed downloads, AI exclusions) and the write side
// (HttpUploadRemote: uploads that hash what they send, folders, renames, moves, trash).
// Every wait on the network and every body held in memory is bounded; no redirect is
// followed and no request is sent twice (see service_request.h).

#include "drive/drive_records.h"
#include "drive/http_wait.h"
#include "drive/sync/local_files.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <memory>
#include <optional>

namespace pellara::drive {

class HttpSyncRemote {
public:
    HttpSyncRemote(QString token, QString baseUrl);
    virtual ~HttpSyncRemote();

    // Limits in milliseconds (tests shorten them). A request also ends after the largest
    // limit that applies to it passes without any byte moving.
    int headLimitMs = 60000; // status and headers of a read; a write's answer without bytes
    int readLimitMs = 60000; // the whole body of a listing or of a write's answer
    int silenceLimitMs = 60000; // between two chunks of a download
    int uploadHeadLimitMs = 1800 * 1000;
    qint64 listingLimitBytes = listingBytesLimit; // a listing's body

    QCoro::Task<QList<DriveItem>> children(QString workspaceId, std::optional<QString> parentId);
    // The stream fails with FormatError "o conteúdo baixado não confere com o da nuvem" as
    // soon as the body passes `declaredSize` (the item's size in its listing).
    QCoro::Task<std::unique_ptr<ByteStream>> download(QString workspaceId, QString id, qint64 declaredSize);
    QCoro::Task<QSet<QString>> aiExclusions(QString workspaceId);

    // A 200 answer with its body still to read; any other status raises (403
    // WorkspaceForbidden, 401 DriveUnauthorized, else "o servidor respondeu N").
    QCoro::Task<std::unique_ptr<QNetworkReply>> _get(
        QString workspaceId, QString path, QMap<QString, QString> query = {});
    // `data` of the JSON answer as a list (empty when absent).
    QCoro::Task<QJsonArray> _list(QString workspaceId, QString path, QMap<QString, QString> query = {});
    // The whole body of a listing's answer, not yet decoded.
    QCoro::Task<QByteArray> _listBody(QString workspaceId, QString path, QMap<QString, QString> query = {});

protected:
    QNetworkRequest _request(const QString& workspaceId, const QString& path, int transferLimitMs,
        const QMap<QString, QString>& query = {}) const;

    QString _token;
    QString _baseUrl;
    std::unique_ptr<QNetworkAccessManager> _http; // one for the object's life
};

class HttpUploadRemote : public HttpSyncRemote {
public:
    using HttpSyncRemote::HttpSyncRemote;

    struct Uploaded {
        DriveItem item;
        QString sentDigest; // SHA-256 of the bytes that went out
    };
    // None when the file is gone before it could be opened.
    QCoro::Task<std::optional<Uploaded>> upload(
        QString workspaceId, std::optional<QString> parentId, QString name, QString file);
    QCoro::Task<QString> createFolder(QString workspaceId, std::optional<QString> parentId, QString name);
    QCoro::Task<> rename(QString workspaceId, QString id, QString newName);
    QCoro::Task<> move(QString workspaceId, QString id, std::optional<QString> newParentId);
    QCoro::Task<> trash(QString workspaceId, QString id);

    QCoro::Task<QJsonValue> _send(
        QByteArray method, QString workspaceId, QString path, std::optional<QJsonObject> body = std::nullopt);
    // 2xx: Undefined for an empty text, else the JSON (an envelope's `data`). 401, 403, 507
    // and the rest raise.
    static QJsonValue _decode(int status, const QByteArray& text);

private:
    // A write's answer: whole for 2xx (bounded), only its start otherwise.
    QCoro::Task<QByteArray> _readAnswer(QNetworkReply* reply);
};

} // namespace pellara::drive
