// The engine client against a canned HTTP stand-in (retry and decoding rules).
// Its listing against the real engine is in engine_client_real_test.cpp.
#include "core/app_error.h"
#include "engine_client/engine_client.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Answers every request with one canned response and keeps
// the request heads it saw.
class CannedServer : public QObject {
public:
    QByteArray status = "200 OK";
    QByteArray body;
    QList<QByteArray> requests;

    CannedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer[socket] += socket->readAll();
                    const QByteArray& seen = buffer[socket];
                    const qsizetype end = seen.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const qsizetype lengthAt = seen.toLower().indexOf("content-length:");
                    const int length = lengthAt >= 0
                        ? seen.mid(lengthAt + 15, seen.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt()
                        : 0;
                    if (seen.size() < end + 4 + length)
                        return;
                    requests.append(seen);
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
};

QString closedPortBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

std::string failureOf(auto future)
{
    try {
        test::await(future);
    } catch (const AppError& e) {
        return e.message().toStdString();
    }
    return "<no failure>";
}

} // namespace

TEST(EngineClient, ListDecodesEntriesAndSendsTheToken)
{
    CannedServer server;
    server.body = R"([{"name":"Zeta","path":"/t/Zeta","isDir":true,"size":4096,"modTime":1700000000},)"
                  R"({"name":"a\u0026b","path":"/t/a\u0026b","isDir":false,"size":12.0,"modTime":1700000001}])";
    EngineClient client(server.base(), QStringLiteral("segredo"));
    const QList<FileEntry> entries = test::await(client.list(QStringLiteral("/t/dir with space")));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("Zeta"));
    EXPECT_TRUE(entries[0].isDir);
    EXPECT_EQ(entries[1].name, QStringLiteral("a&b"));
    EXPECT_EQ(entries[1].size, 12);
    EXPECT_EQ(entries[1].modified.toSecsSinceEpoch(), 1700000001);
    EXPECT_EQ(entries[1].modified.timeSpec(), Qt::LocalTime);
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray& head = server.requests[0];
    EXPECT_TRUE(head.startsWith("GET /api/v1/list?path=%2Ft%2Fdir%20with%20space HTTP/1.1")) << head.constData();
    EXPECT_TRUE(head.contains("X-Explorer-Token: segredo"));
}

TEST(EngineClient, NonOkStatusFailsWithTheBodyAndIsNotRetried)
{
    CannedServer server;
    server.status = "400 Bad Request";
    server.body = "{\"error\":\"path absoluto obrigatório\"}\n";
    EngineClient client(server.base(), {});
    EXPECT_EQ(failureOf(client.list(QStringLiteral("rel"))), "{\"error\":\"path absoluto obrigatório\"}\n");
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(EngineClient, RefusedConnectionWaitsBetweenTheThreeAttempts)
{
    EngineClient client(closedPortBase(), {});
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(failureOf(client.list(QStringLiteral("/"))), "<no failure>");
    EXPECT_GE(clock.elapsed(), 300 + 600); // the two pauses happened
}

TEST(EngineClient, RemoveIsOneAttemptAskingForTheTrash)
{
    CannedServer server;
    server.body = "{\"ok\":true}\n";
    EngineClient client(server.base(), {});
    test::await(client.cleanupRemove(QStringLiteral("/home/u/.cache/x")));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("POST /api/v1/cleanup/remove "));
    EXPECT_TRUE(server.requests[0].endsWith(R"({"path":"/home/u/.cache/x","permanent":false})"));
    EXPECT_TRUE(server.requests[0].contains("Content-Type: application/json"));

    // Refused: fails without the pauses of a read.
    EngineClient closed(closedPortBase(), {});
    EXPECT_NE(failureOf(closed.cleanupRemove(QStringLiteral("/x"))), "<no failure>");
}

TEST(EngineClient, StrictDecodingRejectsWrongShapes)
{
    struct Case {
        const char* body;
        std::function<QFuture<void>(EngineClient&)> call;
    };
    const Case cases[] = {
        { "null", [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { "not json", [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":"no","size":1,"modTime":1}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":null,"modTime":1}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"id":"caches","label":"Caches"}])",
            [](EngineClient& c) { return c.cleanupTargets().then([](auto) {}); } },
        { R"([{"name":"/","kind":"main","totalBytes":1,"freeBytes":1,"usedRatio":0.5}])",
            [](EngineClient& c) { return c.disks().then([](auto) {}); } },
    };
    for (const Case& c : cases) {
        CannedServer server;
        server.body = c.body;
        EngineClient client(server.base(), {});
        EXPECT_NE(failureOf(c.call(client)), "<no failure>") << c.body;
    }
}

TEST(EngineClient, DecodesTargetsItemsAndDisks)
{
    CannedServer server;
    EngineClient client(server.base(), {});
    server.body = R"([{"id":"caches","label":"Caches","path":"/h/.cache"}])";
    const auto targets = test::await(client.cleanupTargets());
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].label, QStringLiteral("Caches"));
    server.body = R"([{"name":"x","path":"/h/.cache/x","isDir":true,"sizeBytes":2048,"category":"cache"}])";
    const auto items = test::await(client.cleanupScan(QStringLiteral("caches")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].sizeBytes, 2048);
    EXPECT_TRUE(server.requests.last().contains("GET /api/v1/cleanup/scan?target=caches "));
    server.body = R"([{"name":"Disco do sistema","kind":"main","filesystem":"/dev/vda","mountedOn":"/",)"
                  R"("totalBytes":100,"usedBytes":25,"freeBytes":75,"usedRatio":0.25}])";
    const auto disks = test::await(client.disks());
    ASSERT_EQ(disks.size(), 1);
    EXPECT_DOUBLE_EQ(disks[0].usedRatio, 0.25);
    EXPECT_EQ(disks[0].freeBytes, 75);
}
