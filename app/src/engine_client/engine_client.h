#pragma once
// App's one client of the engine's HTTP API: reads retried on connection failures, any
// status but 200 turned into an error holding the answer's text, records decoded strictly.

#include "engine_client/route_records.h"

#include <QFuture>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace pellara {

class EngineClient : public QObject {
    Q_OBJECT
public:
    // `base` is "http://" + engineAddress(); `token` goes in X-Explorer-Token.
    EngineClient(QString base, QString token, QObject* parent = nullptr);
    // The client of the running engine.
    explicit EngineClient(QObject* parent = nullptr);
    ~EngineClient() override;

    const QString& base() const { return _base; }

    QFuture<QList<FileEntry>> list(const QString& path);
    QFuture<QList<CleanupTarget>> cleanupTargets();
    QFuture<QList<CleanupItem>> cleanupScan(const QString& id);
    // Always to the trash; one attempt.
    QFuture<void> cleanupRemove(const QString& path);
    QFuture<QList<DiskInfo>> disks();

    // GET base + path with the query; the 200 body decoded as JSON.
    QFuture<QJsonValue> _get(const QString& path, const QMap<QString, QString>& query = {});
    // POST of a JSON body; the 200 body decoded as JSON (used by the maintenance pages).
    QFuture<QJsonValue> _post(const QString& path, const QByteArray& jsonBody);

    // Attempts and pauses of a read whose connection fails.
    static constexpr int maxAttempts = 3;
    static constexpr int retryStepMs = 300;

private:
    struct Response {
        int status = 0;
        QByteArray body;
    };
    QFuture<Response> _getWithRetry(const QUrl& uri, int attempt = 1);
    void _attempt(const QUrl& uri, int attempt, std::shared_ptr<QPromise<Response>> promise);
    QFuture<Response> _send(const QUrl& uri, const QByteArray* postBody);
    QUrl _uri(const QString& path, const QMap<QString, QString>& query) const;

    QString _base;
    QString _token;
    QNetworkAccessManager* _network; // child
};

} // namespace pellara
