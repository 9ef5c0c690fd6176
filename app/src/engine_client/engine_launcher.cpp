/*
 * Launches the engine on a free loopback port and reports when it answers. The address and the
 * token sit in two process-wide slots, filled on first read from the environment or overwritten by
 * a launch. A launch has to fill both slots before it copies them into the child's environment,
 * since clients read the same slots later. Waiting is a chain of futures resumed on the
 * application object, with one shared Poll carrying the address and the count from probe to probe.
 */
#include "engine_client/engine_launcher.h"

#include "core/async.h"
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

// Empty means not decided yet, which is how engineAddress knows to consult the environment.
std::optional<QString>& addressSlot()
{
    static std::optional<QString> address;
    return address;
}

std::optional<QString>& tokenSlot()
{
    static std::optional<QString> token;
    return token;
}

QString freshToken()
{
    // Left uninitialised because generate fills all eight 32-bit words. The 32 bytes become 44
    // base64 characters, 43 once the padding is dropped.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(bytes.data()), reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A port the system just handed out on 127.0.0.1; 0 when binding failed.
quint16 probePort()
{
    QTcpServer probe;
    // Port 0 asks the system to choose; closing the probe frees the port for the engine to bind.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Polls until healthy or out of probes; every failed probe is followed by a pause.
struct Poll {
    // Fixed at the start, so a later setEngineAddress does not redirect a poll under way.
    QString address;
    int probes = 0;
    QPromise<int> done;
};

// Each continuation holds a copy of the pointer, which keeps the Poll alive between probes.
void pollOnce(std::shared_ptr<Poll> poll)
{
    _healthy(poll->address).then(QCoreApplication::instance(), [poll](bool healthy) {
        // Counted before the verdict, so an engine that answers at once gives 1.
        ++poll->probes;
        if (healthy) {
            poll->done.addResult(poll->probes);
            poll->done.finish();
            return;
        }
        // The last failed probe is followed by a pause too: 25 pauses of 200 ms and 25 probes of
        // up to 600 ms make about 20 seconds at worst.
        delay(healthPauseMs).then(QCoreApplication::instance(), [poll] {
            if (poll->probes >= healthProbes) {
                poll->done.addResult(poll->probes);
                poll->done.finish();
            } else
                pollOnce(poll);
        });
    });
}

} // namespace

QString engineAddress()
{
    auto& address = addressSlot();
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
    auto& token = tokenSlot();
    // An unset variable gives an empty token, which still fills the slot.
    if (!token)
        token = QString::fromLocal8Bit(qgetenv("EXPLORER_TOKEN"));
    return *token;
}

QFuture<bool> _healthy(const QString& address)
{
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request(QUrl(QStringLiteral("http://") + address + QStringLiteral("/healthz")));
    // A redirect keeps its own 3xx status and so counts as unhealthy.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // The limit covers the whole request, not only silence on the line.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    // abort makes the reply emit finished with an error, so a timeout ends in the handler below
    // and the promise is completed in one place.
    QObject::connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(healthTimeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, promise] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        promise->addResult(reply->error() == QNetworkReply::NoError && status == 200);
        promise->finish();
        // Deferred because this runs inside the reply's own signal; the timer goes with its
        // parent.
        reply->deleteLater();
        manager->deleteLater();
    });
    return promise->future();
}

QFuture<int> _ensureEngineAt(const QString& enginePath)
{
    if (!QFileInfo::exists(enginePath))
        return readyFuture(0);

    const quint16 port = probePort();
    setEngineAddress(QStringLiteral("127.0.0.1:") + QString::number(port));
    tokenSlot() = freshToken();

    auto poll = std::make_shared<Poll>();
    poll->address = engineAddress();
    poll->done.start();
    QFuture<int> done = poll->done.future();

    const QMap<QString, QString> environment { { QStringLiteral("EXPLORER_ADDR"), engineAddress() },
        { QStringLiteral("EXPLORER_TOKEN"), engineToken() } };
    systemLayer()
        .startCompanion(enginePath, environment, ::getpid())
        .then(QCoreApplication::instance(), [poll] { pollOnce(poll); })
        .onFailed(QCoreApplication::instance(), [poll] {
            // Could not launch: go on to the first screen with the engine unreachable.
            poll->done.addResult(0);
            poll->done.finish();
        });
    return done;
}

QFuture<void> ensureEngine()
{
    // Links are resolved first, so starting through a symbolic link still finds the engine beside
    // the real executable.
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return _ensureEngineAt(QFileInfo(executable).absolutePath() + QStringLiteral("/pellara_explorer_engine"))
        .then([](int) {});
}

} // namespace pellara
