#pragma once
// The Docker and simulator records of the engine's developer routes, read strictly by key,
// and the two page-level requests: a GET and a POST whose error is the answer's "error".

#include <QFuture>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>
#include <optional>

namespace pellara {

class EngineClient;

struct DockerCategory {
    QString type;
    qint64 totalCount = 0;
    qint64 activeCount = 0;
    qint64 sizeBytes = 0;
    qint64 reclaimableBytes = 0;
    static DockerCategory fromJson(const QJsonValue& json);
};

struct DockerUsage {
    bool installed = false;
    bool daemonRunning = false;
    bool appRunning = false;
    QString diskImagePath;
    QString dataFolder;
    qint64 actualBytes = 0;
    qint64 apparentBytes = 0;
    // None when the engine could read no line of Docker's report (JSON null).
    std::optional<QList<DockerCategory>> breakdown;
    // Why the daemon did not answer ("stopped" or "permission") and what starts it.
    QString daemonProblem;
    QString startCommand;
    static DockerUsage fromJson(const QJsonValue& json);
};

struct DockerImage {
    QString repository;
    QString tag;
    qint64 sizeBytes = 0;
    static DockerImage fromJson(const QJsonValue& json);
};

struct DockerVolume {
    QString name;
    qint64 sizeBytes = 0;
    static DockerVolume fromJson(const QJsonValue& json);
};

struct DockerInventory {
    QList<DockerImage> images; // largest first
    QList<DockerVolume> volumes; // largest first
    qint64 containers = 0; // counted, not shown
    qint64 buildCacheBytes = 0;
    static DockerInventory fromJson(const QJsonValue& json);
};

struct SimRuntime {
    QString identifier;
    QString version;
    QString build;
    qint64 sizeBytes = 0;
    bool deletable = false;
    QString lastUsedAt;
    QString state;
    QString platform;
    static SimRuntime fromJson(const QJsonValue& json);
};

// An Android virtual device (AVD) and the SDK's system images it is made from.
struct AndroidDevice {
    QString name;
    QString displayName;
    QString apiLevel;
    QString tag;
    QString abi;
    qint64 sizeBytes = 0;
    bool running = false;
    static AndroidDevice fromJson(const QJsonValue& json);
};

struct AndroidImage {
    QString path;
    QString apiLevel;
    QString tag;
    QString abi;
    qint64 sizeBytes = 0;
    QStringList usedBy;
    static AndroidImage fromJson(const QJsonValue& json);
};

struct AndroidInventory {
    QList<AndroidDevice> devices;
    QList<AndroidImage> images;
    static AndroidInventory fromJson(const QJsonValue& json);
};

// The bytes an operation's answer says it freed (its "freedBytes"), rounded to a whole byte;
// 0 when the answer holds no number there.
qint64 freedBytesOf(const QJsonValue& answer);

// GET base + path, one answer decoded as JSON; any status but 200 fails with the raw body.
QFuture<QJsonValue> devGet(EngineClient& client, const QString& path);
// POST of `body` (a JSON object's text); any status but 200 fails with the sentence for the
// engine's answer.
QCoro::Task<QJsonValue> devPost(EngineClient& client, QString path, QByteArray body);

} // namespace pellara
