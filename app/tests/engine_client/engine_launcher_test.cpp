// The launcher against a stand-in engine: probe counts, address choice, and the watchdog.
#include "engine_client/engine_launcher.h"
#include "platform/linux_processes.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <signal.h>

using namespace pellara;

namespace {

// A temporary folder holding a link to fake_engine under the real engine's file name. The fake
// takes its settings from the FAKE_ variables that the constructor puts into this process's
// environment, so a StandIn has to exist before anything starts an engine.
struct StandIn {
    QTemporaryDir dir;
    QString engine() const { return dir.filePath(QStringLiteral("pellara_explorer_engine")); }
    QString log() const { return dir.filePath(QStringLiteral("probes.log")); }
    QString pidFile() const { return dir.filePath(QStringLiteral("engine.pid")); }

    // The number of the first probe to be answered with 200: with 3, probes one and two get 503
    // and the third gets 200.
    explicit StandIn(int healthyAt)
    {
        QFile::link(test::binDir() + QStringLiteral("/fake_engine"), engine());
        qputenv("FAKE_HEALTHY_AT", QByteArray::number(healthyAt));
        qputenv("FAKE_PROBE_LOG", QFile::encodeName(log()));
        qputenv("FAKE_PID_FILE", QFile::encodeName(pidFile()));
    }
    ~StandIn()
    {
        // The guard matters because kill with pid 0 would signal the test's own process group.
        // This body runs before dir is destroyed, so the pid file can still be read.
        if (const qint64 pid = enginePid(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    }
    int probes() const { return int(test::readFile(log()).count("probe")); }
    // Text that is empty or not a number converts to 0, which callers read as "not listening yet".
    qint64 enginePid() const { return test::readFile(pidFile()).trimmed().toLongLong(); }
};

// Alive and not a zombie waiting to be reaped.
bool running(qint64 pid)
{
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The second field is the command name in parentheses, and that name may itself contain spaces
    // or ')'. Only the last ')' marks its end: in "42 (a) b) S 1" the state letter S stands two
    // characters after it.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z';
}

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // What is left starts at the state, as in "S 1 42", so field 1 is the parent's pid. Empty text
    // splits into a single field and gives 0.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

bool waitUntil(const std::function<bool()>& condition, int limitMs)
{
    return pellara::test::waitUntil(condition, limitMs);
}

// The real start of companions, except that a start counts as done only once the stand-in
// says it listens: then its first probe cannot be refused. Installed while alive.
class ReadyCompanions final : public SystemProcesses {
public:
    explicit ReadyCompanions(const StandIn& standIn)
        : _standIn(standIn)
    {
        // Replaces the process-wide facilities with this object, and the destructor puts the
        // defaults back, so engines must be started within its lifetime.
        setSystemFacilities({ .processes = this });
    }
    ~ReadyCompanions() override { setSystemFacilities({}); }

    // Starts the companion through the real implementation, then returns a second future that
    // finishes when the pid file appears. A timer finishes it, so the caller has to keep the event
    // loop running while it waits.
    QFuture<void> startCompanion(
        const QString& executable, const QMap<QString, QString>& environment, qint64 pid) const override
    {
        QFuture<void> started = _real.startCompanion(executable, environment, pid);
        try {
            started.waitForFinished(); // the real one is done when it returns
        } catch (...) {
            // waitForFinished rethrows a failed start. The original future still carries that
            // exception, so the caller sees the real cause instead of waiting for a pid file.
            return started;
        }
        // Shared because the promise must outlive this call and a QPromise cannot be copied into
        // the lambda.
        auto ready = std::make_shared<QPromise<void>>();
        ready->start();
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [this, ready, poll] {
            if (_standIn.enginePid() > 0) {
                ready->finish();
                // Deleted later, not at once, because this code runs inside the timer's own
                // signal.
                poll->deleteLater();
            }
        });
        poll->start(2);
        return ready->future();
    }

private:
    // Only a reference, so the StandIn must be declared before this object and outlive it.
    const StandIn& _standIn;
    LinuxProcesses _real;
};

} // namespace

TEST(EnsureEngine, HealthyAtOnceCostsOneProbe)
{
    StandIn standIn(1);
    ReadyCompanions layer(standIn);
    qputenv("EXPLORER_ADDR", "127.0.0.1:1");
    // One probe and no pause: the polling ends with the first answer.
    EXPECT_EQ(test::await(_ensureEngineAt(standIn.engine())), 1);
    EXPECT_EQ(standIn.probes(), 1);
    // A fresh port was chosen although EXPLORER_ADDR was set.
    EXPECT_TRUE(engineAddress().startsWith(QStringLiteral("127.0.0.1:")));
    EXPECT_NE(engineAddress(), QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(engineToken().size(), 43); // 256 bits in Base64url without padding
}

TEST(EnsureEngine, HealthyOnlyAtTheLastProbe)
{
    // The boundary case: the last probe allowed is the first to succeed.
    StandIn standIn(healthProbes);
    ReadyCompanions layer(standIn);
    EXPECT_EQ(test::await(_ensureEngineAt(standIn.engine()), 30000), healthProbes);
    EXPECT_EQ(standIn.probes(), healthProbes);
}

TEST(EnsureEngine, NeverHealthyStillCompletesAfterAllProbes)
{
    StandIn standIn(0);
    // The count equals that of a success at the last probe, so the number alone does not tell a
    // healthy engine from one given up on.
    EXPECT_EQ(test::await(_ensureEngineAt(standIn.engine()), 30000), healthProbes);
}

TEST(EnsureEngine, MissingEngineFileKeepsTheEnvironmentAddress)
{
    QTemporaryDir dir;
    qputenv("EXPLORER_ADDR", "127.0.0.1:9999");
    test::await(_ensureEngineAt(dir.filePath(QStringLiteral("pellara_explorer_engine"))));
    EXPECT_EQ(engineAddress(), QStringLiteral("127.0.0.1:9999"));
}

TEST(EnsureEngine, MissingEngineFileWithoutEnvironmentUsesTheDefault)
{
    QTemporaryDir dir;
    // Other tests in this process set the variable and leave it set, so it has to be cleared here.
    qunsetenv("EXPLORER_ADDR");
    test::await(_ensureEngineAt(dir.filePath(QStringLiteral("pellara_explorer_engine"))));
    EXPECT_EQ(engineAddress(), QStringLiteral("127.0.0.1:8140"));
}

TEST(Healthy, OnlyStatus200Counts)
{
    StandIn standIn(3); // 503, 503, then 200
    QProcess engine;
    qputenv("EXPLORER_ADDR", "127.0.0.1:0");
    // Start the stand-in directly on a known free port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    // Copied after StandIn has set its variables, so the child receives them along with its own
    // address.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("EXPLORER_ADDR"), address);
    engine.setProcessEnvironment(env);
    engine.start(standIn.engine(), {});
    ASSERT_TRUE(engine.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return standIn.enginePid() > 0; }, 5000)); // listening
    EXPECT_FALSE(test::await(_healthy(address)));
    EXPECT_FALSE(test::await(_healthy(address)));
    EXPECT_TRUE(test::await(_healthy(address)));
    engine.kill();
    engine.waitForFinished();
}

// A separate App process that has started the stand-in engine and is waiting.
class Watchdog : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.start(test::binDir() + QStringLiteral("/launcher_probe"), { standIn.engine() });
        ASSERT_TRUE(app.waitForStarted());
        // launcher_probe prints the address only after its launch has completed, so output here
        // means the engine has been started.
        ASSERT_TRUE(app.waitForReadyRead(10000));
        engine = standIn.enginePid();
        ASSERT_GT(engine, 0);
        ASSERT_TRUE(running(engine));
    }
    void TearDown() override
    {
        app.kill();
        app.waitForFinished();
    }
    // Declared before app, so its variables are set before SetUp starts the process, and it is
    // destroyed after it.
    StandIn standIn { 1 };
    QProcess app;
    qint64 engine = 0;
};

TEST_F(Watchdog, EngineStopsWhenTheAppIsKilled)
{
    // A killed process cannot clean up after itself, so the engine's end has to be brought about
    // from outside the App.
    app.kill();
    app.waitForFinished();
    EXPECT_TRUE(waitUntil([&] { return !running(engine); }, 5000));
}

TEST_F(Watchdog, EndsWhenTheEngineIsKilled)
{
    const qint64 watchdog = parentOf(engine);
    // The watchdog is the engine's parent. A result of 0 would mean the parent could not be read,
    // and 1 would be init.
    ASSERT_GT(watchdog, 1);
    ASSERT_TRUE(running(watchdog));
    ::kill(pid_t(engine), SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !running(watchdog); }, 5000));
    EXPECT_EQ(app.state(), QProcess::Running); // App keeps running
}
