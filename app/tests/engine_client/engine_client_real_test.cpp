// The launcher and the client against the real engine binary: start-up, listing order,
// access token, names that are not UTF-8, and requests outliving their client.
#include "core/app_error.h"
#include "core/async.h"
#include "core/path_bytes.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"
#include "engine_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellara;

namespace {

// Gives each test its own temporary folder and client, with the engine running before the body
// starts.
class RealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on with a null
        // client.
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        client = std::make_unique<EngineClient>();
        root = dir.path();
    }
    void TearDown() override
    {
        // QDir cannot remove names that are not UTF-8.
        QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), QStringLiteral("--"), root });
    }
    QTemporaryDir dir;
    QString root;
    std::unique_ptr<EngineClient> client;
};

QStringList names(const QList<FileEntry>& entries)
{
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.name;
    return out;
}

} // namespace

TEST_F(RealEngine, ListsFoldersFirstThenNamesAsPeopleReadThem)
{
    // The folder must come first although its name sorts last. Among the files, plain byte order
    // would put "B.txt" before "a&b <x>", so the expected list shows that case is ignored.
    QDir(root).mkdir(QStringLiteral("Zeta"));
    for (const char* name : { "alpha", "B.txt", "a&b <x>", ".hidden" })
        test::writeFile(root + QLatin1Char('/') + QLatin1String(name), "12345");
    // The folder is asked for with a trailing slash, yet the entry paths below must contain a
    // single slash before the name.
    const QList<FileEntry> entries = test::await(client->list(root + QStringLiteral("/")));
    EXPECT_EQ(names(entries), (QStringList { "Zeta", ".hidden", "a&b <x>", "alpha", "B.txt" }));
    EXPECT_EQ(entries[2].path, root + QStringLiteral("/a&b <x>"));
    EXPECT_EQ(entries[2].size, 5);
    EXPECT_TRUE(entries[0].isDir);
}

TEST_F(RealEngine, NamesThatAreNotUtf8RoundTrip)
{
    // Neither 0xE9 followed by a dash nor 0xFF is valid UTF-8. The folder and file are made with
    // POSIX calls, which take the bytes as they are.
    const QByteArray odd = QFile::encodeName(root) + "/caf\xe9-\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    const int fd = ::open((odd + "/inside.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QList<FileEntry> entries = test::await(client->list(root));
    ASSERT_EQ(entries.size(), 1);
    // The path must turn back into the same bytes, and the next listing shows that the engine
    // finds the folder when given that path.
    EXPECT_EQ(encodePath(entries[0].path), odd);
    const QList<FileEntry> inside = test::await(client->list(entries[0].path));
    EXPECT_EQ(names(inside), QStringList { QStringLiteral("inside.txt") });
}

TEST_F(RealEngine, ErrorsCarryTheEngineText)
{
    try {
        test::await(client->list(QStringLiteral("relative/path")));
        FAIL() << "expected a failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O caminho precisa ser absoluto (começar com “/”).")) << e.message().toStdString();
    }
    test::writeFile(root + QStringLiteral("/file"), "x");
    EXPECT_THROW(test::await(client->list(root + QStringLiteral("/file"))), AppError);
}

TEST_F(RealEngine, RefusesAClientWithoutTheToken)
{
    // The address is that of the running engine, so the token alone can be the cause of the
    // refusal. A wrong token and an empty one are tried separately.
    EngineClient stranger(client->base(), QStringLiteral("wrong"));
    EXPECT_THROW(test::await(stranger.list(root)), AppError);
    EngineClient none(client->base(), QString());
    EXPECT_THROW(test::await(none.list(root)), AppError);
}

TEST(RealEngineTimeLimit, AHangingToolEndsInATimeOutMessage)
{
    test::EngineFixture engine;
    engine.addHangingTool(QStringLiteral("docker"));
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    auto client = engine.client();
    // Both limits are 300 ms, but the message counts in whole seconds, which is why it speaks of 1
    // second.
    client->setTimeLimits({ .readMs = 300, .slowMs = 300 });
    try {
        test::await(client->_get(QStringLiteral("/api/v1/docker/usage"), {}, EngineClient::Limit::slow));
        FAIL() << "expected a time-out";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O serviço de arquivos não respondeu em 1 segundo."));
    }
    // A recorded call shows that the request got as far as the tool, so the time-out came from the
    // hang and not from an earlier failure.
    EXPECT_FALSE(engine.calls(QStringLiteral("docker")).isEmpty());
    engine.release(QStringLiteral("docker"));
}

TEST(RealEngineClientGone, RequestsInFlightEndCancelled)
{
    // The client goes (its page closed) while the engine still works on a read and a POST:
    // both futures end with CanceledError, and nothing runs on the client afterwards.
    test::EngineFixture engine;
    engine.addHangingTool(QStringLiteral("docker"));
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    auto client = engine.client();
    // The futures are held outside the client, so they can still be examined once it is destroyed.
    const QFuture<QJsonValue> requests[] = {
        client->_get(QStringLiteral("/api/v1/docker/usage"), {}, EngineClient::Limit::slow),
        client->_post(QStringLiteral("/api/v1/docker/prune"), "{}"),
    };
    // Waits until both requests have started the tool. Without this the client could go before the
    // engine had begun any work, and the test would not cover requests in flight.
    ASSERT_TRUE(test::waitUntil([&] { return engine.calls(QStringLiteral("docker")).size() == 2; }, 10000));
    client.reset();
    for (const QFuture<QJsonValue>& f : requests) {
        // Waiting with a bound makes a future that never ends fail the test rather than block it.
        // The tool is still hanging here, so no normal answer can have finished it.
        ASSERT_TRUE(test::waitUntil([&] { return f.isFinished(); }));
        EXPECT_THROW(resultOrError(f), CanceledError);
    }
    engine.release(QStringLiteral("docker"));
}
