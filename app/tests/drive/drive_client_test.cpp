// The drive client, the item and workspace records and the service URLs, against the local
// stand-in over real HTTP (faults injected there).
#include "drive/drive_client.h"
#include "drive/drive_errors.h"
#include "drive/service_urls.h"
#include "drive/workspaces.h"
#include "drive_service_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::DriveService;
using pellara::test::failureOf;
using pellara::test::run;

namespace {

// The order is kept, so comparing the result with a list checks both which items there are and how
// they are sorted.
QStringList names(const QList<DriveItem>& items)
{
    QStringList out;
    for (const DriveItem& item : items)
        out << item.name;
    return out;
}

} // namespace

TEST(DriveRecords, ItemsFromJson)
{
    const DriveItem full = DriveItem::fromJson(QJsonDocument::fromJson(
        R"({"id":"i1","name":"a.pdf","type":"file","size_bytes":12.9,"created_at":"2024-05-01T10:00:00Z",
            "checksum_sha256":"ABC","is_trashed":true,"updated_at":"2024-05-02T11:30:00.250Z"})")
                                                   .object());
    EXPECT_EQ(str(full.id), "i1");
    EXPECT_FALSE(full.isFolder);
    // The fraction is cut, not rounded: 12.9 gives 12.
    EXPECT_EQ(full.sizeBytes, 12);
    EXPECT_EQ(full.createdAt.toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(str(full.checksum), "ABC");
    EXPECT_TRUE(full.isTrashed);
    // Compared as milliseconds since the epoch, so the .250 must survive parsing and the time zone
    // plays no part.
    EXPECT_EQ(full.updatedAt.toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 5, 2), QTime(11, 30, 0, 250), Qt::UTC).toMSecsSinceEpoch());

    // No size, checksum, trashed flag or update time here, and a created_at that is no date: the
    // record must still be built, from defaults.
    const DriveItem bare = DriveItem::fromJson(
        QJsonDocument::fromJson(R"({"id":"i2","name":"p","type":"folder","created_at":"ontem"})").object());
    EXPECT_TRUE(bare.isFolder);
    EXPECT_EQ(bare.sizeBytes, 0);
    // A bad creation time becomes a fixed, valid one far in the past, which sorts before real
    // dates. A missing updated_at stays invalid instead, so the two must be tested for in
    // different ways.
    EXPECT_EQ(bare.createdAt, unknownCreationTime());
    EXPECT_TRUE(bare.createdAt.isValid());
    EXPECT_EQ(bare.createdAt.date().year(), -1); // 1 BC
    EXPECT_LT(bare.createdAt, full.createdAt);
    EXPECT_EQ(str(bare.checksum), "");
    EXPECT_FALSE(bare.isTrashed);
    EXPECT_FALSE(bare.updatedAt.isValid());

    // A numeric id, a missing name and a missing id: each must throw rather than give a
    // half-filled record.
    for (const char* bad : { R"({"id":3,"name":"x"})", R"({"id":"x"})", R"({"name":"x"})" })
        EXPECT_THROW(DriveItem::fromJson(QJsonDocument::fromJson(bad).object()), FormatError) << bad;
}

TEST(DriveRecords, WorkspacesFromTheAccountsAnswer)
{
    // Five entries give three records. The empty id and the bare string are dropped, and the
    // personal entry moves from third place to the front with the fixed id "personal". The others
    // get the prefix ws_corp_, so the number 7 becomes ws_corp_7, and an entry without a name
    // takes its id as label: x9.
    const auto list = workspacesFrom(QJsonDocument::fromJson(
        R"([{"id":7,"name":"Equipe"},{"id":""},{"id":"me","personal":true},{"id":"x9"},"lixo"])")
                                         .array());
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], (DriveWorkspace { "personal", "Pessoal" }));
    EXPECT_EQ(list[1], (DriveWorkspace { "ws_corp_7", "Equipe" }));
    EXPECT_EQ(list[2], (DriveWorkspace { "ws_corp_x9", "x9" }));
    EXPECT_TRUE(list[0].isPersonal());

    // Here "personal" is the string "true", not a boolean, so it does not mark the entry as
    // personal. The default personal record is put in front, and one entry gives two records.
    const auto without
        = workspacesFrom(QJsonDocument::fromJson(R"([{"id":"2","name":"B","personal":"true"}])").array());
    ASSERT_EQ(without.size(), 2);
    EXPECT_EQ(without[0], DriveWorkspace::personal());
    EXPECT_EQ(str(without[0].label), "Arquivos Pessoais");

    // The pairs differ just in their second field, so both the hash and the comparison have to
    // take it in.
    EXPECT_NE(qHash(SyncWorkspace { "a", "b" }), qHash(SyncWorkspace { "a", "c" }));
    EXPECT_FALSE((SyncWorkspace { "a", "b" }) == (SyncWorkspace { "a", "c" }));
}

TEST(DriveRecords, SortedFoldersFirstThenNamesAsPeopleReadThem)
{
    // Case and accents do not split the alphabet, and numbers count by value. Plain byte order
    // would put "build 10" before "build 2", "Zeta" before "a.txt" and "Área de Trabalho" after
    // the other folders.
    const std::pair<const char*, bool> expected[] = { { "Área de Trabalho", true }, { "build 2", true },
        { "build 10", true }, { "Projetos", true }, { "a.txt", false }, { "B.txt", false }, { "foto 2.jpg", false },
        { "foto 10.jpg", false }, { "Zeta", false } };
    QList<DriveItem> items;
    QStringList want;
    for (const auto& [name, folder] : expected) {
        // Prepending turns the expected order round, so the input starts out reversed.
        items.prepend(DriveItem { .id = QString::fromUtf8(name), .name = QString::fromUtf8(name), .isFolder = folder });
        want << QString::fromUtf8(name);
    }
    // Puts "build 10" among the files and "foto 2.jpg" among the folders, so that merely reversing
    // the list would not pass.
    std::swap(items[2], items[6]);
    sortForListing(items);
    EXPECT_EQ(names(items), want);
}

TEST(DriveServiceUrls, PlainHttpOnlyToLoopback)
{
    for (const char* ok :
        { "https://drive.pellara.tech", "http://127.0.0.1:9", "http://localhost:80", "http://[::1]:8" })
        EXPECT_NO_THROW(serviceUrl(QString::fromLatin1(ok), "/api/v1/items")) << ok;
    // The second address begins like the loopback one but names another host, so matching a prefix
    // is not enough. ftp is refused even to loopback, and the last two lack a scheme or a host.
    for (const char* bad :
        { "http://drive.pellara.tech", "http://127.0.0.1.example.com", "ftp://127.0.0.1", "", "https://" })
        EXPECT_THROW(serviceUrl(QString::fromLatin1(bad), "/api/v1/items"), pellara::AppError) << bad;
    // The trailing slash must go, because paths such as /api/v1/items bring their own.
    qputenv("PELLARA_DRIVE_URL", "http://127.0.0.1:1234/");
    EXPECT_EQ(str(driveUrl()), "http://127.0.0.1:1234");
    // The environment belongs to the whole process, so the variable is removed for later tests
    // too. The next call must already see the change, which rules out a value remembered from the
    // first.
    qunsetenv("PELLARA_DRIVE_URL");
    EXPECT_TRUE(driveUrl().startsWith("https://"));
}

TEST(DriveClientLive, ListsSortedItemsOfTheRightWorkspace)
{
    DriveService service({ "--workspace", "7:Equipe", "--checksum-case", "upper" });
    // "b" is made before "A", so the order expected below cannot be the order of creation.
    service.control("POST", "/_control/folder", QJsonObject { { "path", "b" } });
    service.control("POST", "/_control/folder", QJsonObject { { "path", "A" } });
    service.put("a.txt", "um");
    service.put("b/dentro.txt", "dois");
    service.put("equipe.txt", "três", "ws_corp_7");

    DriveClient personal(DriveService::token, std::nullopt, service.url());
    const auto top = run(personal.list());
    // equipe.txt must be missing: a client without a workspace id lists the personal files.
    EXPECT_EQ(names(top), QStringList({ "A", "b", "a.txt" }));
    // toHex() gives lower case and the service was told to answer in upper case; the record keeps
    // the service's spelling.
    EXPECT_EQ(str(top[2].checksum),
        str(QString::fromLatin1(QCryptographicHash::hash("um", QCryptographicHash::Sha256).toHex()).toUpper()));
    EXPECT_EQ(names(run(personal.list(top[1].id))), QStringList({ "dentro.txt" }));
    EXPECT_EQ(run(personal.download(top[2].id)), QByteArray("um"));

    DriveClient team(DriveService::token, QString("ws_corp_7"), service.url());
    const auto teamTop = run(team.list());
    EXPECT_EQ(names(teamTop), QStringList({ "equipe.txt" }));
    EXPECT_EQ(run(team.download(teamTop[0].id)), QString("três").toUtf8());
}

TEST(DriveClientLive, EachFaultBecomesItsError)
{
    DriveService service;
    const QString id = service.put("a.txt", "conteúdo");
    DriveClient client(DriveService::token, std::nullopt, service.url());

    // A fault is set again right before each request it should hit, so listing and download are
    // tested apart.
    service.fault({ { "kind", "401" } });
    EXPECT_EQ(str(failureOf<DriveUnauthorized>([&] { run(client.list()); })), "Sessão expirada. Entre novamente.");
    service.fault({ { "kind", "401" } });
    EXPECT_EQ(
        str(failureOf<DriveUnauthorized>([&] { run(client.download(id)); })), "Sessão expirada. Entre novamente.");

    service.fault({ { "kind", "500" } });
    EXPECT_EQ(str(failureOf<HttpStatusError>([&] { run(client.list()); })),
        "Falha injetada.");
    service.fault({ { "kind", "500" } });
    // The same 500 reads differently here: the listing gives a message, the download just the
    // status.
    EXPECT_EQ(str(failureOf<HttpStatusError>([&] { run(client.download(id)); })), "Drive 500");

    service.fault({ { "kind", "drop" } });
    // The wording is left open; there just has to be some text to show.
    EXPECT_FALSE(failureOf<NetworkError>([&] { run(client.list()); }).isEmpty());
    service.fault({ { "kind", "drop" } });
    EXPECT_FALSE(failureOf<NetworkError>([&] { run(client.download(id)); }).isEmpty());

    // A late answer is no error: after 300 ms the one file is still listed.
    service.fault({ { "kind", "slow" }, { "delay_ms", 300 } });
    EXPECT_EQ(run(client.list()).size(), 1);

    // The token is good but this workspace was not given to the service, so the result is a status
    // error and not an expired session.
    DriveClient forbidden(DriveService::token, QString("ws_corp_99"), service.url());
    EXPECT_EQ(str(failureOf<HttpStatusError>([&] { run(forbidden.list()); })), "Sem acesso.");

    DriveClient stranger(QStringLiteral("outro"), std::nullopt, service.url());
    EXPECT_THROW(run(stranger.list()), DriveUnauthorized);
    // The address is refused when list() runs; building the client must not throw.
    DriveClient insecure(DriveService::token, std::nullopt, "http://drive.pellara.tech");
    EXPECT_THROW(run(insecure.list()), pellara::AppError);
}

TEST(DriveClientLive, Workspaces)
{
    DriveService service({ "--workspace", "7:Equipe" });
    QNetworkAccessManager http;
    const auto list = run(fetchWorkspaces(http, service.url(), DriveService::token));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1], (DriveWorkspace { "ws_corp_7", "Equipe" }));
    // A refused token gives the bare status here, not the "Sessão expirada" text that DriveClient
    // has for a 401.
    EXPECT_EQ(str(failureOf<HttpStatusError>([&] { run(fetchWorkspaces(http, service.url(), "outro")); })),
        "o SSO respondeu 401");
}
