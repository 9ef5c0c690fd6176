#pragma once
// App's one client of the engine's HTTP API: reads retried on connection failures, any
// status but 200 turned into an error holding the answer's text, records decoded strictly
// on the thread pool (the futures finish there; await them with settled or whenFinished).
// Every request has a time limit. A client of the process's engine asks its EngineSupervisor
// to restart an engine found gone, and then tries that request once more.

#include "engine_client/route_records.h"
#include "engine_client/size_stream.h"

#include <QCoroTask>
#include <QFuture>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace pellara {

class EngineSupervisor;

class EngineClient : public QObject {
    Q_OBJECT
public:
    // A client of the engine at `base` ("http://" + host:port); `token` goes in
    // X-Explorer-Token. Nothing restarts that engine.
    EngineClient(QString base, QString token, QObject* parent = nullptr);
    // A client of the engine `supervisor` keeps (which outlives the client).
    explicit EngineClient(EngineSupervisor& supervisor, QObject* parent = nullptr);
    // The client of the running engine (EngineSupervisor::instance()).
    explicit EngineClient(QObject* parent = nullptr);
    ~EngineClient() override;

    // "http://" + the address requests go to now.
    QString base() const;

    QFuture<QList<FileEntry>> list(const QString& path);
    QFuture<QList<CleanupTarget>> cleanupTargets();
    QFuture<QList<CleanupItem>> cleanupScan(const QString& id);
    // Always to the trash; one attempt.
    QFuture<void> cleanupRemove(const QString& path);
    QFuture<QList<DiskInfo>> disks();
    // The size of each item of `folder`, streamed as the engine measures them. One attempt,
    // no time limit (a walk of a large folder takes minutes); destroying the stream ends it.
    std::unique_ptr<SizeStream> sizes(const QString& folder);

    // How long a request may take in all: short for listings and small reads, long for
    // walks and for operations that run tools. The long limit outlasts the engine's own
    // limit on its slowest tools (a prune, a runtime deletion: ten minutes), so the app
    // never gives up on an operation the engine is still allowed to finish.
    enum class Limit { read, slow };
    struct TimeLimits {
        int readMs = 30'000;
        int slowMs = 660'000;
    };
    void setTimeLimits(TimeLimits limits) { _limits = limits; }

    // GET base + path with the query; the 200 body decoded as JSON.
    QFuture<QJsonValue> _get(const QString& path, const QMap<QString, QString>& query = {}, Limit limit = Limit::read);
    // POST of a JSON body; the 200 body decoded as JSON (used by the maintenance pages).
    QFuture<QJsonValue> _post(const QString& path, const QByteArray& jsonBody, Limit limit = Limit::slow);

    // Attempts and pauses of a read whose connection fails.
    static constexpr int maxAttempts = 3;
    static constexpr int retryStepMs = 300;

private:
    struct Endpoint {
        QString base;
        QString token;
        quint64 generation = 0;
    };
    struct Request {
        QString path;
        QMap<QString, QString> query;
        std::optional<QByteArray> postBody;
        int limitMs = 0;
    };
    struct Response {
        int status = 0;
        QByteArray body;
    };
    // The answer to `request`, its one attempt or its retries and restarts.
    QFuture<Response> _answer(Request request);
    QCoro::Task<Response> _fetch(Request request);
    QCoro::Task<Response> _attempts(Endpoint endpoint, Request request);
    QFuture<Response> _send(const Endpoint& endpoint, const Request& request);
    static QNetworkRequest _networkRequest(
        const Endpoint& endpoint, const QString& path, const QMap<QString, QString>& query);
    Endpoint _endpoint() const;
    int _limitMs(Limit limit) const;

    QString _base;
    QString _token;
    EngineSupervisor* _supervisor = nullptr; // not owned
    TimeLimits _limits;
    QNetworkAccessManager* _network; // child
};

} // namespace pellara
