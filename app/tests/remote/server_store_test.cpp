/*
 * Checks a server record and the JSON file that holds the list of them, from the inside out: first
 * the validation messages, then one record to and from JSON, then the default path, then load and
 * save on real files. Tests that touch the disk do so in a temporary folder of their own. The
 * helper record passes validation and stands in wherever the content of a server does not matter.
 * Damaged content and failed writes are expected as AppError, while a file that does not exist yet
 * loads as an empty list.
 */
#include "core/app_error.h"
#include "qstring_print.h"
#include "remote/server_store.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

Server valid()
{
    // Fields go in the order name, host, user, port, key. An empty key is valid. The address comes
    // from a range reserved for documentation.
    return Server { "web", "203.0.113.10", "deploy", 22, "" };
}

} // namespace

TEST(ServerProblem, FirstFailingRuleGivesItsMessage)
{
    struct Case {
        Server server;
        std::optional<QString> message;
    };
    const QString address = "O endereço deve ser um IP ou um domínio, sem espaços.";
    const QString user = "O usuário não pode ter espaços nem símbolos.";
    const QString port = "A porta vai de 1 a 65535.";
    // The row with every field wrong expects the name message, which pins the name as the first
    // rule checked. The other failing rows break one rule at a time. A host or user starting with
    // "-" would be taken by ssh as an option, and the rows ending in "\n" catch a pattern whose
    // "$" also matches before a final line break.
    const Case cases[] = {
        { valid(), std::nullopt },
        { { "web", "app.example.com", "deploy", 2222, "/home/ana/.ssh/id" }, std::nullopt },
        { { "web", "fe80::1", "_svc.x-y", 65535, "" }, std::nullopt },
        { { "   ", "203.0.113.10", "deploy", 22, "" }, QString("Dê um nome para o servidor.") },
        { { "", "bad host", "bad user", 0, "~/k" }, QString("Dê um nome para o servidor.") },
        { { "web", "ana@203.0.113.10", "deploy", 22, "" }, address },
        { { "web", "203.0.113.10 ", "deploy", 22, "" }, address },
        { { "web", "-oProxyCommand=x", "deploy", 22, "" }, address },
        { { "web", "host\n", "deploy", 22, "" }, address },
        { { "web", "", "deploy", 22, "" }, address },
        { { "web", "203.0.113.10", "de ploy", 22, "" }, user },
        { { "web", "203.0.113.10", "-deploy", 22, "" }, user },
        { { "web", "203.0.113.10", "deploy\n", 22, "" }, user },
        { { "web", "203.0.113.10", "deploy", 0, "" }, port },
        { { "web", "203.0.113.10", "deploy", 70000, "" }, port },
        { { "web", "203.0.113.10", "deploy", 22, "~/.ssh/id" }, QString("A chave precisa do caminho completo.") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.server.problem(), c.message) << c.server.host.toStdString() << " " << c.server.user.toStdString();
}

TEST(ServerJson, WritesKeysInOrderAndReadsDefaults)
{
    // The text is compared whole, so the order of the keys counts too. A plain nlohmann::json
    // would sort them and put "host" first.
    EXPECT_EQ(Server({ "web", "h", "u", 2222, "/k" }).toJson().dump(),
        R"({"name":"web","host":"h","user":"u","port":2222,"key":"/k"})");

    const auto lacking = nlohmann::ordered_json::parse(R"({"name":"a","host":"h","user":"u"})");
    EXPECT_EQ(Server::fromJson(lacking), Server({ "a", "h", "u", 22, "" }));
    // A null port or key counts as a missing one and takes the same default.
    const auto nulls = nlohmann::ordered_json::parse(R"({"name":"a","host":"h","user":"u","port":null,"key":null})");
    EXPECT_EQ(Server::fromJson(nulls), Server({ "a", "h", "u", 22, "" }));

    // In turn: no name, a name of the wrong type, a port as text, a fractional port, a port too
    // large for a 32-bit int, a key that is a number, and a value that is not an object.
    for (const char* bad : { R"({"host":"h","user":"u"})", R"({"name":1,"host":"h","user":"u"})",
             R"({"name":"a","host":"h","user":"u","port":"22"})", R"({"name":"a","host":"h","user":"u","port":2.5})",
             R"({"name":"a","host":"h","user":"u","port":99999999999})",
             R"({"name":"a","host":"h","user":"u","key":5})", R"([1])" })
        EXPECT_THROW(Server::fromJson(nlohmann::ordered_json::parse(bad)), AppError) << bad;
}

TEST(ServerStore, DefaultPathFollowsXdgDataHome)
{
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/dados");
    EXPECT_EQ(ServerStore::defaultPath("/home/ana"), "/tmp/dados/Pellara Explorer/servers.json");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ServerStore::defaultPath("/home/ana"), "/home/ana/.local/share/Pellara Explorer/servers.json");
    // qgetenv gives an empty value for an unset variable, so then it simply stays unset, as the
    // second half of the test left it.
    if (!old.isEmpty())
        qputenv("XDG_DATA_HOME", old);
}

TEST(ServerStore, RoundTripCreatesFolderAndKeepsOrder)
{
    QTemporaryDir dir;
    ServerStore store(dir.path() + "/a/b/servers.json");
    // Neither the file nor its folders exist yet. That is a first run, not damage: an empty file,
    // by contrast, is an error.
    EXPECT_TRUE(store.load().isEmpty());

    const QList<Server> servers { { "Produção", "app.example.com", "deploy", 2222, "/home/ana/.ssh/pellara_x" },
        valid() };
    store.save(servers);
    EXPECT_EQ(store.load(), servers);
    EXPECT_EQ(readFile(store.path()),
        QString(R"([{"name":"Produção","host":"app.example.com","user":"deploy","port":2222,)"
                R"("key":"/home/ana/.ssh/pellara_x"},{"name":"web","host":"203.0.113.10","user":"deploy",)"
                R"("port":22,"key":""}])")
            .toUtf8());
    EXPECT_FALSE(QFile::exists(store.path() + ".novo"));
}

TEST(ServerStore, FileWithoutPortAndKeyLoadsDefaultsAndSavesBoth)
{
    QTemporaryDir dir;
    ServerStore store(dir.path() + "/servers.json");
    writeFile(store.path(), R"([{"name":"a","host":"h","user":"u"}])");
    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], Server({ "a", "h", "u", 22, "" }));
    store.save(loaded);
    EXPECT_EQ(readFile(store.path()), R"([{"name":"a","host":"h","user":"u","port":22,"key":""}])");
}

TEST(ServerStore, DamagedFileRaisesAnError)
{
    QTemporaryDir dir;
    ServerStore store(dir.path() + "/servers.json");
    // Covers an empty file, cut-off JSON, valid JSON that is not a list, list items of the wrong
    // shape, and bytes that are not UTF-8.
    for (const char* content : { "", "[", "{}", "[1]", R"([{"name":"a"}])", "\xff\xfe" }) {
        writeFile(store.path(), content);
        EXPECT_THROW(store.load(), AppError) << content;
    }
}

TEST(ServerStore, FailedWriteLeavesThePreviousListInPlace)
{
    QTemporaryDir dir;
    ServerStore store(dir.path() + "/servers.json");
    store.save({ valid() });
    const QByteArray before = readFile(store.path());

    // The sibling cannot be written: the save fails and the file is untouched.
    QDir().mkpath(store.path() + ".novo");
    // A folder now sits under the sibling's name, so it cannot be opened as a file. Unlike
    // permission bits, this also stops a test run as root.
    EXPECT_THROW(store.save({ valid(), valid() }), AppError);
    EXPECT_EQ(readFile(store.path()), before);
    // The folder has to go before a plain file can take the same name.
    QDir(store.path() + ".novo").removeRecursively();

    // A stale sibling from an interrupted save is replaced, never read.
    writeFile(store.path() + ".novo", "lixo");
    EXPECT_EQ(store.load(), QList<Server> { valid() });
    store.save({});
    EXPECT_EQ(readFile(store.path()), "[]");
}
