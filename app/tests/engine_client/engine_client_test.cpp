// The engine client against a canned HTTP stand-in (retry and decoding rules).
// Its listing against the real engine is in engine_client_real_test.cpp.
#include "core/app_error.h"
#include "engine_client/engine_client.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Answers every request with one canned response and keeps
// the request heads it saw.
class CannedServer : public QObject {
public:
    // Status and body are read when an answer is written, so a test can change them between two
    // requests to the same server.
    QByteArray status = "200 OK";
    QByteArray body;
    QList<QByteArray> requests;

    CannedServer()
    {
        // Port 0 lets the system pick a free port, which base() reads back, so tests do not
        // compete for a fixed number.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // The socket is also the context object, so this handler goes away together with
                // it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // TCP may deliver a request in pieces. They are gathered per socket, and
                    // nothing is answered until the head and the announced body are complete.
                    buffer[socket] += socket->readAll();
                    const QByteArray& seen = buffer[socket];
                    const qsizetype end = seen.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // The search runs on a lower-case copy because header names ignore case;
                    // positions are the same in both. "content-length:" has 15 characters, so from
                    // "Content-Length: 12" the cut gives " 12", trimmed and read as 12. A request
                    // without the header, such as a GET, counts as length 0.
                    const qsizetype lengthAt = seen.toLower().indexOf("content-length:");
                    const int length = lengthAt >= 0
                        ? seen.mid(lengthAt + 15, seen.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt()
                        : 0;
                    // The 4 is the blank line that ends the head. With the head ending at 100 and
                    // a body of 20, the answer waits for 124 bytes, so tests can compare the body
                    // in requests.
                    if (seen.size() < end + 4 + length)
                        return;
                    requests.append(seen);
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // disconnectFromHost sends what is still waiting to be written before it
                    // closes. As the connection serves a single request, its buffer never has to
                    // be cut or cleared.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
};

// Reads each request, notes when it arrived on `clock`, and closes the connection without an
// answer, a connection failure to the client. (Qt itself may send a request again on a fresh
// connection, so one attempt can arrive twice.)
class ClosingServer : public QObject {
public:
    struct Arrival {
        qint64 at;
        QByteArray requestLine;
    };
    QList<Arrival> arrivals;

    // The clock is kept by reference in the handlers, so it must outlive the server; tests declare
    // it first.
    explicit ClosingServer(const QElapsedTimer& clock)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this, &clock] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, &clock] {
                    buffer[socket] += socket->readAll();
                    // Waits for the end of the head only. A POST body may still be on its way when
                    // the connection is closed.
                    if (!buffer[socket].contains("\r\n\r\n"))
                        return;
                    arrivals.append({ clock.elapsed(), buffer[socket].left(buffer[socket].indexOf("\r\n")) });
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // Arrivals after `from` and up to `to`.
    QList<Arrival> between(qint64 from, qint64 to) const
    {
        // Open at the start and closed at the end, so windows laid end to end count an arrival
        // once. Starting from -1 takes in an arrival at 0 ms.
        QList<Arrival> found;
        for (const Arrival& a : arrivals)
            if (a.at > from && a.at <= to)
                found.append(a);
        return found;
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffer;
};

// Takes connections and never answers.
class SilentServer : public QObject {
public:
    // The system completes the connection while nothing here reads from it, so a request ends only
    // through the client's own time limit.
    SilentServer() { server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QTcpServer server;
};

QString closedPortBase()
{
    // The probe borrows a free port and stops listening when the function returns, so a connection
    // to the returned address is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

// When each request the client made ended, on `clock`: one entry per attempt.
struct AttemptEnds : QObject {
    QList<qint64> at;
    AttemptEnds(EngineClient& client, const QElapsedTimer& clock)
    {
        // Relies on the client having its QNetworkAccessManager as a QObject child. The finished
        // signal comes once per reply, so retries show up as further entries. Create this before
        // the first request, or early attempts go uncounted.
        connect(client.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, this,
            [this, &clock] { at.append(clock.elapsed()); });
    }
};

// Takes a future of any result type and turns an AppError into its text. Other exceptions pass
// through and fail the test, and the marker text lets callers check that something failed without
// knowing the sentence.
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
    server.body = R"([{"name":"Zeta","path":"/t/Zeta","isDir":true,"size":4096,"modTime":1700000000,)"
                  R"("isLink":false,"linkTarget":"","broken":false},)"
                  R"({"name":"a\u0026b","path":"/t/a\u0026b","isDir":false,"size":12.0,"modTime":1700000001,)"
                  R"("isLink":false,"linkTarget":"","broken":false},)"
                  R"({"name":"obra","path":"/t/obra","isDir":true,"size":9,"modTime":1,)"
                  R"("isLink":true,"linkTarget":"../projetos","broken":false},)"
                  R"({"name":"velho","path":"/t/velho","isDir":false,"size":4,"modTime":1,)"
                  R"("isLink":true,"linkTarget":"/sumiu","broken":true}])";
    EngineClient client(server.base(), QStringLiteral("segredo"));
    const QList<FileEntry> entries = test::await(client.list(QStringLiteral("/t/dir with space")));
    ASSERT_EQ(entries.size(), 4);
    // Looks entries up by name, so this test does not depend on their order. An unknown name
    // records a failure and returns an empty entry, because a fatal gtest assertion cannot be used
    // in a function that returns a value.
    const auto named = [&](const char* name) {
        for (const FileEntry& e : entries)
            if (e.name == QString::fromUtf8(name))
                return e;
        ADD_FAILURE() << name;
        return FileEntry {};
    };
    EXPECT_TRUE(named("Zeta").isDir);
    EXPECT_FALSE(named("Zeta").isLink);
    const FileEntry link = named("obra");
    EXPECT_TRUE(link.isDir);
    EXPECT_TRUE(link.isLink);
    EXPECT_FALSE(link.broken);
    EXPECT_EQ(link.linkTarget, QStringLiteral("../projetos"));
    EXPECT_EQ(link.size, 9);
    const FileEntry broken = named("velho");
    EXPECT_TRUE(broken.isLink);
    EXPECT_TRUE(broken.broken);
    EXPECT_EQ(broken.linkTarget, QStringLiteral("/sumiu"));
    const FileEntry plain = named("a&b");
    EXPECT_EQ(plain.size, 12);
    EXPECT_EQ(plain.modified.toSecsSinceEpoch(), 1700000001);
    // time() reads in the zone the value carries, so this checks that the date is in local time.
    // On a machine set to UTC it cannot tell the two apart.
    EXPECT_EQ(plain.modified.time(), QDateTime::fromSecsSinceEpoch(1700000001).toLocalTime().time());
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray& head = server.requests[0];
    // The whole path travels as one query value: slashes become %2F and spaces %20.
    EXPECT_TRUE(head.startsWith("GET /api/v1/list?path=%2Ft%2Fdir%20with%20space HTTP/1.1")) << head.constData();
    EXPECT_TRUE(head.contains("X-Explorer-Token: segredo"));
}

// An error answer fails with its sentence, never its raw body, and is not tried again.
TEST(EngineClient, NonOkStatusFailsWithItsSentenceAndIsNotRetried)
{
    // The first body carries an error field that has its own sentence. The second is HTML, so the
    // text falls back to one built around the status code.
    const struct {
        QByteArray status;
        QByteArray body;
        QString text;
    } cases[] = {
        { "400 Bad Request", "{\"error\":\"path absoluto obrigatório\"}\n",
            QStringLiteral("O caminho precisa ser absoluto (começar com “/”).") },
        { "500 Internal Server Error", "<html><body>Internal Server Error</body></html>",
            QStringLiteral("O serviço de arquivos teve um erro interno (500).") },
    };
    for (const auto& c : cases) {
        // A new server for each case starts the request count at zero, so a count of 1 means there
        // was no retry.
        CannedServer server;
        server.status = c.status;
        server.body = c.body;
        EngineClient client(server.base(), {});
        EXPECT_EQ(failureOf(client.list(QStringLiteral("rel"))), c.text.toStdString()) << c.status.constData();
        EXPECT_EQ(server.requests.size(), 1);
    }
}

TEST(EngineClient, AFailedConnectionIsTriedThreeTimesWithGrowingPauses)
{
    QElapsedTimer clock;
    clock.start();
    ClosingServer server(clock);
    EngineClient client(server.base(), {});
    const AttemptEnds attempts(client, clock);
    const QList<qint64>& ends = attempts.at;
    EXPECT_NE(failureOf(client.list(QStringLiteral("/x"))), "<no failure>");
    ASSERT_EQ(ends.size(), EngineClient::maxAttempts);
    // The window for an attempt runs from the end of the previous one to its own end. Before the
    // first attempt there is no previous end, hence -1.
    qint64 previousEnd = -1;
    for (int attempt = 1; attempt <= EngineClient::maxAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        // Each attempt reached the server, and not before its pause after the last one failed.
        const QList<ClosingServer::Arrival> seen = server.between(previousEnd, ends[attempt - 1]);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first().requestLine, "GET /api/v1/list?path=%2Fx HTTP/1.1");
        if (attempt > 1) {
            // The pause grows by one step each time: attempt 2 arrives at least one retryStepMs
            // after the first ended, and attempt 3 at least two steps after the second. The first
            // arrival in the window is used because Qt may send the same attempt twice.
            EXPECT_GE(seen.first().at - previousEnd, (attempt - 1) * EngineClient::retryStepMs);
        }
        previousEnd = ends[attempt - 1];
    }

    // A refused connection is retried the same way.
    EngineClient refused(closedPortBase(), {});
    const AttemptEnds refusedAttempts(refused, clock);
    EXPECT_NE(failureOf(refused.list(QStringLiteral("/"))), "<no failure>");
    // No server is there to note arrivals, so the finished replies are all that can be counted.
    EXPECT_EQ(refusedAttempts.at.size(), EngineClient::maxAttempts);
}

TEST(EngineClient, RemoveIsOneAttemptAskingForTheTrash)
{
    CannedServer server;
    server.body = "{\"ok\":true}\n";
    EngineClient client(server.base(), {});
    test::await(client.cleanupRemove(QStringLiteral("/home/u/.cache/x")));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("POST /api/v1/cleanup/remove "));
    // Compares the exact end of the request, which pins both the path and the false value that
    // asks for the trash rather than final deletion.
    EXPECT_TRUE(server.requests[0].endsWith(R"({"path":"/home/u/.cache/x","permanent":false})"));
    EXPECT_TRUE(server.requests[0].contains("Content-Type: application/json"));

    // A failed connection is not tried again.
    QElapsedTimer clock;
    clock.start();
    ClosingServer closing(clock);
    EngineClient closed(closing.base(), {});
    const AttemptEnds attempts(closed, clock);
    EXPECT_NE(failureOf(closed.cleanupRemove(QStringLiteral("/x"))), "<no failure>");
    // The server closes after reading the request head, so the client cannot tell whether the
    // removal was carried out. Attempts are counted on the client because Qt's own resending could
    // add arrivals.
    EXPECT_EQ(attempts.at.size(), 1);
    ASSERT_FALSE(closing.arrivals.isEmpty());
    EXPECT_EQ(closing.arrivals.first().requestLine, "POST /api/v1/cleanup/remove HTTP/1.1");
}

TEST(EngineClient, AsksForAnswersUncompressed)
{
    CannedServer server;
    server.body = "[]";
    EngineClient client(server.base(), {});
    test::await(client.list(QStringLiteral("/t")));
    test::await(client.cleanupRemove(QStringLiteral("/t/x")));
    ASSERT_EQ(server.requests.size(), 2);
    for (const QByteArray& head : server.requests) {
        // QNetworkAccessManager adds its own Accept-Encoding when a request sets none. A count of
        // one shows that a single header goes out, and the leading line break keeps the match at
        // the start of a header line. The two requests cover both GET and POST.
        EXPECT_EQ(head.toLower().count("\r\naccept-encoding:"), 1) << head.constData();
        EXPECT_TRUE(head.contains("\r\nAccept-Encoding: identity\r\n")) << head.constData();
    }
}

TEST(EngineClient, StrictDecodingRejectsWrongShapes)
{
    struct Case {
        const char* body;
        // Ending each call in a then() that drops the result gives every case the type
        // QFuture<void>, so lists, targets and disks fit in one table. A failure skips that step
        // and still reaches the future that is awaited.
        std::function<QFuture<void>(EngineClient&)> call;
    };
    // The bodies cover a non-array, invalid JSON, values of the wrong type, nulls and absent
    // fields. For instance, an entry with no link fields is refused, and so is a link that lacks
    // only "broken".
    const Case cases[] = {
        { "null", [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { "not json", [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":"no","size":1,"modTime":1}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":null,"modTime":1}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":1,"modTime":1}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":1,"modTime":1,"isLink":1,"linkTarget":"","broken":false}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":1,"modTime":1,"isLink":true,"linkTarget":null,"broken":false}])",
            [](EngineClient& c) { return c.list(QStringLiteral("/")).then([](auto) {}); } },
        { R"([{"name":"a","path":"/a","isDir":false,"size":1,"modTime":1,"isLink":true,"linkTarget":"b"}])",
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
        // Any failure will do here, since the point is that no wrong shape is taken for a default
        // value. The body is printed to show which case broke.
        EXPECT_NE(failureOf(c.call(client)), "<no failure>") << c.body;
    }
}

TEST(EngineClient, DecodesTargetsItemsAndDisks)
{
    CannedServer server;
    EngineClient client(server.base(), {});
    // The body is replaced before each call, and the one server and client serve all three.
    server.body = R"([{"id":"caches","label":"Caches","path":"/h/.cache"}])";
    const auto targets = test::await(client.cleanupTargets());
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].label, QStringLiteral("Caches"));
    server.body = R"([{"name":"x","path":"/h/.cache/x","isDir":true,"sizeBytes":2048,"category":"cache"}])";
    const auto items = test::await(client.cleanupScan(QStringLiteral("caches")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].sizeBytes, 2048);
    // The space after "caches" marks the end of the address, so an extra query field would fail
    // the check.
    EXPECT_TRUE(server.requests.last().contains("GET /api/v1/cleanup/scan?target=caches "));
    server.body = R"([{"name":"Disco do sistema","kind":"main","filesystem":"/dev/vda","mountedOn":"/",)"
                  R"("totalBytes":100,"usedBytes":25,"freeBytes":75,"usedRatio":0.25}])";
    const auto disks = test::await(client.disks());
    ASSERT_EQ(disks.size(), 1);
    EXPECT_DOUBLE_EQ(disks[0].usedRatio, 0.25);
    EXPECT_EQ(disks[0].freeBytes, 75);
}

TEST(EngineClient, RequestsWithoutAnAnswerFailInPortuguese)
{
    QElapsedTimer clock;
    clock.start();
    // The server needs a clock to be built, though arrival times are not looked at here.
    ClosingServer closing(clock);
    SilentServer silent;
    struct Case {
        QString base;
        std::string message;
    };
    const Case cases[] = {
        { closedPortBase(), "Não foi possível falar com o serviço de arquivos: conexão recusada." },
        { closing.base(),
            "Não foi possível falar com o serviço de arquivos: a conexão foi encerrada antes da resposta." },
        { silent.base(), "O serviço de arquivos não respondeu em 1 segundo." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        EngineClient client(c.base, {});
        // Short limits keep the silent case quick. Both 200 ms and 300 ms are shown as 1 second,
        // so a single expected text fits the two calls.
        client.setTimeLimits({ .readMs = 200, .slowMs = 300 });
        // The listing may be tried several times and the removal once, yet both must end in the
        // same sentence: retries do not change what the user reads.
        EXPECT_EQ(failureOf(client.list(QStringLiteral("/"))), c.message);
        EXPECT_EQ(failureOf(client.cleanupRemove(QStringLiteral("/x"))), c.message);
    }
}
