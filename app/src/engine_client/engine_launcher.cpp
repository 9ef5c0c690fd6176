/*
 * Launches the engine and answers where it is and with which token to call it. ensureEngine finds
 * the file and hands it to the supervisor, which calls back into _launchEngine for the port, the
 * token, the start and the health polling. engineAddress and engineToken prefer what the
 * supervisor holds and turn to the environment only while it has launched nothing. _healthy and
 * _engineGone read the same kind of probe in two ways.
 */
#include "engine_client/engine_launcher.h"

#include "core/async.h"
#include "engine_client/engine_supervisor.h"
#include "platform/system_layer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <optional>
#include <unistd.h>

namespace pellara {

namespace {

std::optional<QString>& addressSlot()
{
    static std::optional<QString> address;
    return address;
}

QString freshToken()
{
    // Left uninitialized because generate fills it whole, as eight 32-bit words. The 32 bytes
    // become 43 characters of URL-safe base64, which can go in a header or an environment variable
    // unescaped.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(bytes.data()), reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A port the system just handed out on 127.0.0.1; 0 when binding failed.
quint16 probePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    // The port has to be released here, or the engine could not bind it.
    probe.close();
    return port;
}

// GET /healthz within the probe's time limit; the finished reply's error and status.
struct Probe {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
};

QFuture<Probe> probe(const QString& address)
{
    // Each probe has its own manager, deleted together with the reply once it finishes.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(QStringLiteral("http://") + address + QStringLiteral("/healthz")));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    auto promise = std::make_shared<QPromise<Probe>>();
    promise->start();
    // The limit covers the whole request, not only silence on the line.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // An abort ends in finished with a cancellation error, so a probe that ran out of time is
    // neither healthy nor gone.
    QObject::connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(healthTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, promise] {
        // Without an HTTP answer the status attribute is empty and toInt gives 0.
        promise->addResult(
            Probe { reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() });
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return promise->future();
}

} // namespace

QString engineAddress()
{
    if (const EngineSupervisor& engine = EngineSupervisor::instance(); engine.started())
        return engine.address();
    auto& address = addressSlot();
    // EXPLORER_ADDR is read on the first call that gets here and then kept; a value from
    // setEngineAddress keeps it from being read at all.
    if (!address) {
        const QByteArray env = qgetenv("EXPLORER_ADDR");
        address = env.isEmpty() ? QStringLiteral("127.0.0.1:8140") : QString::fromLocal8Bit(env);
    }
    return *address;
}

void setEngineAddress(const QString& address)
{
    addressSlot() = address;
}

QString engineToken()
{
    if (const EngineSupervisor& engine = EngineSupervisor::instance(); engine.started())
        return engine.token();
    return QString::fromLocal8Bit(qgetenv("EXPLORER_TOKEN"));
}

QFuture<bool> _healthy(const QString& address)
{
    return probe(address).then([](const Probe& p) { return p.error == QNetworkReply::NoError && p.status == 200; });
}

QFuture<bool> _engineGone(const QString& address)
{
    return probe(address).then([](const Probe& p) {
        return p.error == QNetworkReply::ConnectionRefusedError || p.error == QNetworkReply::RemoteHostClosedError;
    });
}

QCoro::Task<EngineLaunch> _launchEngine(QString enginePath)
{
    EngineLaunch launch;
    launch.address = QStringLiteral("127.0.0.1:") + QString::number(probePort());
    launch.token = freshToken();
    const QMap<QString, QString> environment { { QStringLiteral("EXPLORER_ADDR"), launch.address },
        { QStringLiteral("EXPLORER_TOKEN"), launch.token } };
    try {
        co_await settled(systemLayer().startCompanion(enginePath, environment, ::getpid()));
    } catch (const AppError&) {
        co_return launch; // could not launch: the engine stays unreachable
    }
    // Every failed probe is followed by a pause, the last one included.
    while (launch.probes < healthProbes) {
        // Counted before the probe, so success at the first try gives 1 and 0 is left for a failed
        // start. If each probe uses its full limit, the loop lasts 25 × (600 + 200) ms = 20
        // seconds.
        ++launch.probes;
        if (co_await settled(_healthy(launch.address))) {
            launch.healthy = true;
            break;
        }
        co_await settled(delay(healthPauseMs));
    }
    co_return launch;
}

QFuture<int> _ensureEngineAt(const QString& enginePath)
{
    // Returns before touching the supervisor, which would otherwise count as recovering.
    if (!QFileInfo::exists(enginePath))
        return readyFuture(0);
    return EngineSupervisor::instance().start(enginePath);
}

QFuture<void> ensureEngine()
{
    // Symbolic links are resolved first, so an app started through a link still looks beside its
    // real executable.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return _ensureEngineAt(QFileInfo(executable).absolutePath() + QStringLiteral("/pellara_explorer_engine"))
        .then([](int) {});
}

} // namespace pellara
