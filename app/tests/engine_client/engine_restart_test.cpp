// The real engine killed under a running App: the next request finds it gone, a fresh engine
// (new port and token, the same watchdog) serves it, and one that dies again within a minute
// is left stopped instead of being restarted in a loop. Time is the test's own clock.
#include "core/app_error.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_supervisor.h"
#include "engine_fixture.h"
#include "platform/linux_processes.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// The real start of companions, counted.
class CountedCompanions final : public SystemProcesses {
public:
    // Registers itself for the whole process, so it must be constructed before the first start
    // that is to be counted.
    CountedCompanions() { setSystemFacilities({ .processes = this }); }
    ~CountedCompanions() override { setSystemFacilities({}); }

    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override
    {
        // Counted before the real call, so a start that fails is counted too.
        ++starts;
        return _real.startCompanion(executable, environment, pid);
    }
    // Mutable because startCompanion is const in the interface.
    mutable int starts = 0;

private:
    LinuxProcesses _real;
};

// Runs a real engine under a supervisor whose clock is a plain number. SetUp makes the first
// start, so every test begins with companions.starts at 1.
class EngineRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(test::await(supervisor.start(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        test::writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
    }
    // The address is read at this moment, so the engine killed is the latest one, not the one
    // SetUp started.
    void TearDown() override { test::killEngineAt(supervisor.address()); }

    QStringList listed()
    {
        QStringList names;
        for (const FileEntry& e : test::await(client.list(dir.path())))
            names << e.name;
        return names;
    }
    // Turns the AppError of a failed listing into its text. The fixed text for success makes a
    // comparison fail readably when no error came.
    std::string failure()
    {
        try {
            listed();
        } catch (const AppError& e) {
            return test::str(e.message());
        }
        return "<no failure>";
    }

    // Member order matters: companions is installed before the supervisor exists, and the clock
    // has its value before the supervisor can ask for it.
    CountedCompanions companions;
    // Milliseconds. It moves only when a test adds to it, so real delays do not affect the restart
    // window.
    qint64 now = 1'000'000;
    EngineSupervisor supervisor { [this] { return now; } };
    EngineClient client { supervisor };
    QSignalSpy restarted { &supervisor, &EngineSupervisor::restarted };
    QSignalSpy stopped { &supervisor, &EngineSupervisor::stopped };
    QTemporaryDir dir;
};

} // namespace

TEST_F(EngineRestart, AKilledEngineIsStartedAgainAndTheListingSucceeds)
{
    EXPECT_EQ(listed(), QStringList { "a.txt" });
    const QString address = supervisor.address();
    const QString token = supervisor.token();
    ASSERT_TRUE(test::killEngineAt(address));

    EXPECT_EQ(listed(), QStringList { "a.txt" });
    EXPECT_EQ(restarted.count(), 1);
    // One start from SetUp and one from the restart.
    EXPECT_EQ(companions.starts, 2);
    EXPECT_NE(supervisor.address(), address);
    EXPECT_NE(supervisor.token(), token);
    EXPECT_GT(test::listenerPid(supervisor.address()), 0);
    EXPECT_EQ(stopped.count(), 0);
}

TEST_F(EngineRestart, RequestsThatFindItGoneTogetherShareOneRestart)
{
    ASSERT_TRUE(test::killEngineAt(supervisor.address()));
    QList<QFuture<QList<FileEntry>>> listings;
    // All four requests are issued before any is awaited, so they overlap while the engine is
    // gone.
    for (int i = 0; i < 4; ++i)
        listings << client.list(dir.path());
    for (QFuture<QList<FileEntry>>& listing : listings)
        EXPECT_EQ(test::await(listing).size(), 1);
    EXPECT_EQ(companions.starts, 2);
    EXPECT_EQ(restarted.count(), 1);
}

TEST_F(EngineRestart, DyingAgainWithinAMinuteStopsTheRestarts)
{
    struct Case {
        qint64 afterRestartMs;
        bool restartedAgain;
    };
    // The two cases lie one second either side of a minute. Each kills the engine, lets a listing
    // restart it, moves the clock on and kills it again.
    for (const Case c : { Case { 59'000, false }, Case { 61'000, true } }) {
        SCOPED_TRACE(c.afterRestartMs);
        ASSERT_TRUE(test::killEngineAt(supervisor.address()));
        EXPECT_EQ(listed(), QStringList { "a.txt" });
        // Taken after the first restart, so the checks below count only what the second death
        // causes.
        const int starts = companions.starts;

        now += c.afterRestartMs;
        ASSERT_TRUE(test::killEngineAt(supervisor.address()));
        if (c.restartedAgain) {
            EXPECT_EQ(listed(), QStringList { "a.txt" });
            EXPECT_EQ(companions.starts, starts + 1);
            EXPECT_EQ(stopped.count(), 0);
            now += EngineSupervisor::restartWindowMs; // the next case starts clean
            continue;
        }
        EXPECT_EQ(failure(), test::str(EngineSupervisor::stoppedAgainText));
        EXPECT_EQ(supervisor.state(), EngineSupervisor::State::stopped);
        EXPECT_GE(stopped.count(), 1);
        // Later requests fail the same way and start nothing.
        now += 10 * EngineSupervisor::restartWindowMs;
        EXPECT_EQ(failure(), test::str(EngineSupervisor::stoppedAgainText));
        EXPECT_EQ(companions.starts, starts);

        // Until the user asks.
        QSignalSpy resumed(&supervisor, &EngineSupervisor::resumed);
        supervisor.resume();
        // wait() sees only signals emitted after it is called, so this expects resume() to
        // complete later, from the event loop.
        ASSERT_TRUE(resumed.wait(10000));
        EXPECT_EQ(listed(), QStringList { "a.txt" });
        // The one extra start belongs to resume(), and the listing after it needs no other.
        EXPECT_EQ(companions.starts, starts + 1);
        // Moves past the window, so the start just made does not count against the next case.
        now += EngineSupervisor::restartWindowMs;
        // The next case expects a count of 0, so the signals of this one are dropped.
        stopped.clear();
    }
}

TEST(EngineRestartStandIn, AnEngineThatStillAnswersIsNotReplaced)
{
    // The stand-in answers its health check but closes every other request unanswered.
    QTemporaryDir dir;
    // Healthy from the first probe, so the start completes and the failure can only come from the
    // listing.
    qputenv("FAKE_HEALTHY_AT", "1");
    qputenv("FAKE_PID_FILE", QFile::encodeName(dir.filePath(QStringLiteral("pid"))));
    CountedCompanions companions;
    EngineSupervisor supervisor;
    ASSERT_GT(test::await(supervisor.start(test::binDir() + QStringLiteral("/fake_engine"))), 0);
    EngineClient client(supervisor);
    try {
        test::await(client.list(QStringLiteral("/")));
        FAIL() << "expected a failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Não foi possível falar com o serviço de arquivos: a conexão foi encerrada "
                           "antes da resposta."));
    }
    // The lost connection alone does not lead to a restart: the only start is the one made above.
    EXPECT_EQ(companions.starts, 1);
    EXPECT_EQ(supervisor.state(), EngineSupervisor::State::running);
    test::killEngineAt(supervisor.address());
}
