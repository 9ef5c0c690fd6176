// The drive's transport against a hostile or broken service, over real HTTP to the stand-in:
// redirects, bodies longer than declared or than an answer may be, answers that stall, and
// answers lost after the service acted.
#include "drive/drive_client.h"
#include "drive/drive_errors.h"
#include "drive/sync/http_remote.h"
#include "drive/sync/local_files.h"
#include "drive/workspaces.h"
#include "drive_service_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::DriveService;
using pellara::test::failureOf;
using pellara::test::run;

namespace {

// Far more than any bound, so that a client that stops reading is seen to stop: the stand-in
// cannot get it all into the socket buffers of a loopback connection.
constexpr qint64 floodBytes = qint64(64) << 20;

// The clients of one session against `service`, with a file and a folder there and a local
// file to upload.
struct Session {
    // The body runs after the members are made, so `dir` already exists when the local file is
    // written, although it is declared below.
    explicit Session(DriveService& service)
        : client(DriveService::token, std::nullopt, service.url())
        , remote(DriveService::token, service.url())
        , url(service.url())
    {
        // 1000 bytes, the size that the sync download and the bounded page download pass as the
        // declared one.
        fileId = service.put("a.txt", QByteArray(1000, 'a'));
        pellara::test::writeFile(dir.path() + "/novo.txt", "novo daqui");
    }
    DriveClient client;
    HttpUploadRemote remote;
    QNetworkAccessManager http; // for the workspaces
    QString url;
    QString fileId;
    QTemporaryDir dir;
    QString localFile() const { return dir.path() + "/novo.txt"; }
};

// Adds one for each live item with exactly this path. Twins count separately, so a result of 2
// means that a request took effect twice.
int itemsAt(DriveService& service, const QString& path)
{
    int n = 0;
    for (const QJsonValue& item : service.dump())
        n += item.toObject().value("path").toString() == path;
    return n;
}

} // namespace

TEST(DriveTransport, RedirectsAreRefusedAndTheSessionGoesNowhereElse)
{
    DriveService service;
    // A redirect that was followed would succeed here, so it shows up as a request counted by this
    // second service.
    DriveService elsewhere; // would answer, with the same token
    Session s(service);
    const QString refused = " (redirecionamento recusado)";
    const QString download = "/api/v1/files/" + s.fileId + "/download";
    struct Case {
        const char* what;
        const char* method;
        QString path;
        int status;
        // Called in the loop below, so the request starts only after the fault for its case is
        // set.
        std::function<void()> call;
        QString text;
    };
    // 307 and 308 ask a client to repeat the method and body, so a followed upload would hand the
    // file itself to the other service.
    const QList<Case> cases {
        { "drive page listing", "GET", "/api/v1/items", 302, [&] { run(s.client.list()); }, "Drive 302" + refused },
        { "drive page file", "GET", download, 307, [&] { run(s.client.download(s.fileId)); },
            "Drive 307" + refused },
        { "workspaces", "GET", "/sso/workspaces", 302,
            [&] { run(fetchWorkspaces(s.http, s.url, DriveService::token)); }, "o SSO respondeu 302" + refused },
        { "sync listing", "GET", "/api/v1/items", 301, [&] { run(s.remote.children("personal", std::nullopt)); },
            "o servidor respondeu 301" + refused },
        { "sync download", "GET", download, 307, [&] { run(s.remote.download("personal", s.fileId, 1000)); },
            "o servidor respondeu 307" + refused },
        { "upload", "POST", "/api/v1/files/upload", 307,
            [&] { run(s.remote.upload("personal", std::nullopt, "novo.txt", s.localFile())); },
            "o servidor respondeu 307" + refused },
        { "new folder", "POST", "/api/v1/items/folders", 308,
            [&] { run(s.remote.createFolder("personal", std::nullopt, "Nova")); }, "o servidor respondeu 308" + refused },
        { "rename", "PATCH", "/api/v1/items/" + s.fileId + "/rename", 307,
            [&] { run(s.remote.rename("personal", s.fileId, "b.txt")); }, "o servidor respondeu 307" + refused },
    };
    for (const Case& c : cases) {
        service.clearFaults();
        // Clearing the faults also resets the request counter, so the zero checked below belongs
        // to this case alone.
        elsewhere.clearFaults();
        service.fault({ { "kind", "redirect" }, { "method", c.method }, { "path", c.path }, { "status", c.status },
            { "location", elsewhere.url() + c.path } });
        EXPECT_EQ(str(failureOf<HttpStatusError>(c.call)), str(c.text)) << c.what;
        EXPECT_EQ(elsewhere.requests(), 0) << c.what;
    }
    // None of the refused writes left a trace: no upload, no new folder, and a.txt under its old
    // name.
    EXPECT_EQ(itemsAt(service, "a.txt"), 1);
    EXPECT_EQ(service.dump().size(), 1);
}

TEST(DriveTransport, BodiesReadWholeAreBoundedAndStopBeingRead)
{
    DriveService service;
    Session s(service);
    // 1 MiB, so the 64 MiB flood goes far past the limit of both clients.
    s.client.listingLimitBytes = s.remote.listingLimitBytes = 1 << 20;
    const QString tooLong = "o servidor mandou uma resposta grande demais";
    struct Case {
        const char* what;
        QString path;
        int status;
        std::function<QString()> failure;
        QString text; // "": the failure's own text, checked only for its length
    };
    // The expected error is a template argument of failureOf, so it cannot be a field of the
    // table. These wrap each call in a function of one common type, with the error already chosen.
    // The call is copied into the wrapper, while what it refers to, `s`, must outlive the table.
    const auto format = [](auto call) { return [call] { return failureOf<FormatError>(call); }; };
    const auto status = [](auto call) { return [call] { return failureOf<HttpStatusError>(call); }; };
    const QList<Case> cases {
        { "drive page listing", "/api/v1/items", 200, format([&] { run(s.client.list()); }), tooLong },
        { "drive page error", "/api/v1/items", 500, status([&] { run(s.client.list()); }), "" },
        { "drive page file of 1000 bytes", "/download", 200,
            format([&] { run(s.client.download(s.fileId, 1000)); }), tooLong },
        { "workspaces", "/sso/workspaces", 200,
            format([&] { run(fetchWorkspaces(s.http, s.url, DriveService::token)); }), tooLong },
        { "sync listing", "/api/v1/items", 200, format([&] { run(s.remote.children("personal", std::nullopt)); }),
            tooLong },
        { "sync error", "/api/v1/items", 500, status([&] { run(s.remote.children("personal", std::nullopt)); }),
            "o servidor respondeu 500" },
        { "answer to a write", "/api/v1/items/folders", 200,
            format([&] { run(s.remote.createFolder("personal", std::nullopt, "Nova")); }), tooLong },
        { "answer to an upload", "/api/v1/files/upload", 200,
            format([&] { run(s.remote.upload("personal", std::nullopt, "novo.txt", s.localFile())); }), tooLong },
    };
    for (const Case& c : cases) {
        service.clearFaults();
        service.fault({ { "kind", "flood" }, { "path", c.path }, { "status", c.status }, { "bytes", floodBytes } });
        const QString text = c.failure();
        if (c.text.isEmpty())
            EXPECT_LT(text.size(), 100 * 1024) << c.what;
        else
            EXPECT_EQ(str(text), str(c.text)) << c.what;
        // Half of the flood, 32 MiB, leaves room for what sat in the socket buffers when the
        // client stopped reading.
        EXPECT_LT(service.floodedBytes(), floodBytes / 2) << c.what;
    }
}

TEST(DriveTransport, ADownloadStopsAsSoonAsItPassesItsDeclaredSize)
{
    DriveService service;
    Session s(service);
    QTemporaryDir root;
    LocalFiles local(root.path());
    qint64 largestPartial = 0;
    // Looks at the size on disk at each write and keeps the largest. Returning 0 lets the
    // operation go on as usual.
    LocalFiles::setFaultHook([&](FileOp op, const QString& path) {
        if (op == FileOp::write)
            largestPartial = std::max(largestPartial, QFileInfo(path).size());
        return 0;
    });
    service.fault({ { "kind", "flood" }, { "path", "/download" }, { "bytes", floodBytes } });
    const QString text = failureOf<FormatError>([&] {
        // Opening the stream succeeds, since the answer starts normally; the error comes while
        // receive reads past the 1000 bytes.
        std::unique_ptr<ByteStream> stream = run(s.remote.download("personal", s.fileId, 1000));
        run(local.receive(*stream, [] { return false; }, QString(), 1000));
    });
    // The hook is set on the class, not on `local`, and it refers to a variable of this test, so
    // it must be taken out before the test ends.
    LocalFiles::setFaultHook({});
    EXPECT_EQ(str(text), "o conteúdo baixado não confere com o da nuvem");
    // The excess is noticed before it is written, so the partial file does not grow past the
    // declared size.
    EXPECT_LE(largestPartial, 1000);
    EXPECT_TRUE(QDir(root.path() + "/.pellara/tmp").isEmpty());
    EXPECT_LT(service.floodedBytes(), floodBytes / 2);
}

TEST(DriveTransport, ALostAnswerIsNeverFollowedByTheSameRequestAgain)
{
    DriveService service;
    Session s(service);
    const QString folderId
        = service.control("POST", "/_control/folder", QJsonObject { { "path", "Pasta" } }).toObject().value("id").toString();
    struct Case {
        const char* what;
        QString path;
        std::function<void()> call;
        QString name; // an item the request makes: there must be one
    };
    const QList<Case> cases {
        { "upload", "/api/v1/files/upload",
            [&] { run(s.remote.upload("personal", std::nullopt, "novo.txt", s.localFile())); }, "novo.txt" },
        { "new folder", "/api/v1/items/folders", [&] { run(s.remote.createFolder("personal", std::nullopt, "Nova")); },
            "Nova" },
        { "trash", "/trash", [&] { run(s.remote.trash("personal", folderId)); }, "" },
        { "rename", "/rename", [&] { run(s.remote.rename("personal", s.fileId, "b.txt")); }, "b.txt" },
    };
    for (const Case& c : cases) {
        service.clearFaults();
        // The service does the work and then drops the answer, so the client cannot tell whether
        // the request took effect.
        service.fault({ { "kind", "lose" }, { "path", c.path } });
        EXPECT_TRUE(failureOf<NetworkError>(c.call).startsWith("falha de conexão com o servidor (")) << c.what;
        // A silent retry would make this 2. That counts most for the trash case, which has no name
        // to look for.
        EXPECT_EQ(service.requests(), 1) << c.what;
        if (!c.name.isEmpty()) {
            // The service allows twins, so a repeated upload or new folder would give two items at
            // this path.
            EXPECT_EQ(itemsAt(service, c.name), 1) << c.what;
        }
    }
}

TEST(DriveTransport, RequestsWithoutATimeLimitOfTheirOwnEndAfterASilence)
{
    DriveService service;
    Session s(service);
    // 300 ms against the 3000 ms delay set below: the limit runs out long before the answer comes,
    // and the test stays short.
    s.client.transferLimitMs = 300;
    // Covers both the wait for the answer's start and the reading of its body in the sync client.
    s.remote.headLimitMs = s.remote.readLimitMs = 300;
    struct Case {
        const char* what;
        QString path;
        std::function<void()> call;
    };
    const QList<Case> cases {
        { "drive page listing", "/api/v1/items", [&] { run(s.client.list()); } },
        { "drive page file", "/download", [&] { run(s.client.download(s.fileId)); } },
        { "new folder", "/api/v1/items/folders", [&] { run(s.remote.createFolder("personal", std::nullopt, "Nova")); } },
    };
    for (const Case& c : cases) {
        service.clearFaults();
        service.fault({ { "kind", "slow" }, { "path", c.path }, { "delay_ms", 3000 } });
        // Both clients report the silence with the same error type and text.
        EXPECT_EQ(str(failureOf<TimeoutError>(c.call)), "o servidor demorou demais") << c.what;
    }
}
