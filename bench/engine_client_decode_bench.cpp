// One side of the engine client's decoding benchmark, in its own process:
//   engine_client_decode_bench ours|peer FOLDER
// Prints "worst_stall_ms total_ms entries" while the engine's listing of FOLDER arrives: ours
// is EngineClient::list (the answer decoded into records), the peer a plain QNetworkReply
// read of the same answer, not decoded. A 1 ms timer on the UI thread notes how late it
// fires at worst: the longest the UI thread was kept from its events.
#include "core/async.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <cstdio>

using namespace pellara;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const bool ours = QByteArray(argv[1]) == "ours";
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QFuture<int> started
        = _ensureEngineAt(QCoreApplication::applicationDirPath() + QStringLiteral("/pellara_explorer_engine"));
    while (!started.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (started.result() <= 0)
        return 1;

    EngineClient client;
    QNetworkAccessManager network;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last - 1'000'000);
        last = now;
    });
    qsizetype entries = 0;
    clock.start();
    tick.start();
    if (ours) {
        whenFinished(client.list(folder), &loop, [&](const QFuture<QList<FileEntry>>& listing) {
            entries = listing.result().size();
            loop.quit();
        });
    } else {
        QNetworkRequest request(QUrl(QStringLiteral("http://") + engineAddress() + QStringLiteral("/api/v1/list?path=")
            + QString::fromLatin1(QUrl::toPercentEncoding(folder))));
        request.setRawHeader("X-Explorer-Token", engineToken().toLatin1());
        request.setRawHeader("Accept-Encoding", "identity");
        request.setRawHeader("Connection", "close");
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            entries = reply->readAll().count("\"name\":");
            reply->deleteLater();
            loop.quit();
        });
    }
    loop.exec();
    tick.stop();
    std::printf("%.2f %.2f %lld\n", double(worst) / 1e6, double(clock.nsecsElapsed()) / 1e6, qlonglong(entries));
    return 0;
}
