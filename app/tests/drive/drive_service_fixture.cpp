#include "drive_service_fixture.h"

#include <csignal>
#include <sys/prctl.h>

#include "test_support.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace pellara::test {

DriveService::DriveService(QStringList arguments)
{
    // Errors of the service appear among the test's own, while its standard output stays piped,
    // since the address is read from there.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The stand-in goes with the test process even when that one aborts, so it never holds
    // the test runner's output open.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Port 0 leaves the choice of port to the service, so tests can run side by side; the address
    // read below tells which one it took. The caller's arguments come last.
    _process.start(binDir() + QStringLiteral("/pellara_drive_service"),
        QStringList { QStringLiteral("--data"), _data.path(), QStringLiteral("--port"), QStringLiteral("0"),
            QStringLiteral("--token"), token }
            + arguments);
    if (!_process.waitForStarted(10000))
        throw std::runtime_error("drive service did not start");
    // Output may arrive in pieces, so this waits for a whole line. The ten seconds start anew with
    // each piece.
    while (!_process.canReadLine())
        if (!_process.waitForReadyRead(10000))
            throw std::runtime_error("drive service printed no address");
    const QString line = QString::fromUtf8(_process.readLine()).trimmed();
    // Takes what follows the first space: "a b c" would give "b c". A line without a space leaves
    // the address empty.
    _url = line.section(QLatin1Char(' '), 1);
}

DriveService::~DriveService()
{
    // kill() just sends the signal; the wait lets the process end before the members, its data
    // folder among them, are destroyed.
    _process.kill();
    _process.waitForFinished(5000);
}

// Looks synchronous, but other events of this thread, such as a running sync or a page's redraw,
// are handled while it waits. When no answer comes at all the status reads as 0, so that throws
// too.
QByteArray DriveService::raw(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    // The path is used as it stands, so callers have to escape what they put into it, as dump()
    // does.
    QNetworkRequest request(QUrl(_url + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The stand-in serves a kept-alive connection until it idles out, holding up the sync's own.
    request.setRawHeader("Connection", "close");
    // Stays empty when the body is neither an object nor an array.
    QByteArray payload;
    if (body.isObject())
        payload = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        payload = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = _http.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (status != 200)
        throw std::runtime_error(
            "control " + path.toStdString() + " answered " + std::to_string(status) + ": " + answer.toStdString());
    return answer;
}

QJsonValue DriveService::control(const QByteArray& method, const QString& path, const QJsonValue& body)
{
    const QByteArray answer = raw(method, path, body);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    // Anything that is no JSON array or object comes back as text. Callers that go on with
    // toObject() or toArray() then get an empty one, and from it an empty id or a zero count.
    return QJsonValue(QString::fromUtf8(answer));
}

int DriveService::requests()
{
    return control("GET", QStringLiteral("/_control/requests")).toObject().value(QLatin1String("count")).toInt();
}

qint64 DriveService::floodedBytes()
{
    // Read as a double because toInt() gives 0 for a number too large for an int.
    return qint64(
        control("GET", QStringLiteral("/_control/requests")).toObject().value(QLatin1String("flooded_bytes")).toDouble());
}

// The data travels as text inside JSON, so it has to be valid UTF-8; other bytes would not arrive
// unchanged. The returned id is what DriveClient takes for downloads.
QString DriveService::put(const QString& path, const QByteArray& data, const QString& workspace)
{
    return control("POST", QStringLiteral("/_control/put"),
        QJsonObject { { QStringLiteral("workspace"), workspace }, { QStringLiteral("path"), path },
            { QStringLiteral("data"), QString::fromUtf8(data) } })
        .toObject()
        .value(QLatin1String("id"))
        .toString();
}

QString DriveService::putNew(const QString& path, const QByteArray& data, const QString& workspace)
{
    return control("POST", QStringLiteral("/_control/put"),
        QJsonObject { { QStringLiteral("workspace"), workspace }, { QStringLiteral("path"), path },
            { QStringLiteral("data"), QString::fromUtf8(data) }, { QStringLiteral("new"), true } })
        .toObject()
        .value(QLatin1String("id"))
        .toString();
}

QJsonArray DriveService::dump(const QString& workspace, bool withTrashed)
{
    // The workspace name is escaped, so a character such as & cannot end the parameter early.
    return control("GET",
        QStringLiteral("/_control/dump?workspace=") + QString::fromLatin1(QUrl::toPercentEncoding(workspace))
            + (withTrashed ? QStringLiteral("&trashed=1") : QString()))
        .toArray();
}

QList<QByteArray> DriveService::everyContent(const QString& workspace)
{
    QList<QByteArray> out;
    // Trashed files are included and nothing is merged, so a content can still be found after its
    // file was deleted or replaced by another at the same path.
    for (const QJsonValue& value : dump(workspace, true)) {
        const QJsonObject item = value.toObject();
        if (!item.value(QLatin1String("folder")).toBool())
            out.append(raw("GET", QStringLiteral("/_control/content/") + item.value(QLatin1String("id")).toString()));
    }
    return out;
}

QMap<QString, QByteArray> DriveService::files(const QString& workspace)
{
    QMap<QString, QByteArray> out;
    for (const QJsonValue& value : dump(workspace)) {
        const QJsonObject item = value.toObject();
        if (item.value(QLatin1String("folder")).toBool())
            continue;
        // One entry per path: if two files share a path, the later one in the dump wins.
        // versions() keeps both.
        out.insert(item.value(QLatin1String("path")).toString(),
            raw("GET", QStringLiteral("/_control/content/") + item.value(QLatin1String("id")).toString()));
    }
    return out;
}

QMap<QString, QList<QByteArray>> DriveService::versions(const QString& workspace)
{
    QMap<QString, QList<QByteArray>> out;
    for (const QJsonValue& value : dump(workspace)) {
        const QJsonObject item = value.toObject();
        if (item.value(QLatin1String("folder")).toBool())
            continue;
        out[item.value(QLatin1String("path")).toString()].append(
            raw("GET", QStringLiteral("/_control/content/") + item.value(QLatin1String("id")).toString()));
    }
    // Sorted by content, so a test can compare the lists without depending on the order of the
    // dump.
    for (QList<QByteArray>& contents : out)
        std::sort(contents.begin(), contents.end());
    return out;
}

} // namespace pellara::test
