/*
 * Checks when UpdateWatcher looks for a release and what it does with the answer. The feed comes
 * from a ReleaseSite, while the clock, the installed version and the packaged flag are members of
 * the fixture, read through hooks. Checks are started directly, by a change of application state,
 * by timers or over the app channel. Their outcome is seen in the offer and say signals, which the
 * fixture collects in lists, and checked marks the end of one.
 */
#include "update/update_watcher.h"

#include "release_site_fixture.h"
#include "test_support.h"

#include "core/async.h"
#include "platform/channels.h"
#include "platform/method_channel.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::ReleaseSite;

namespace {

// The hooks read the members at each call, so a test may change clock, version or packaged after
// make(). The timings are handed over on construction: changing them takes another make(). The
// watcher is declared after the service it uses, and so is destroyed before it.
struct WatcherFixture : ::testing::Test {
    ReleaseSite site;
    UpdateService service { site.base() };
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::optional<QString> version = QStringLiteral("1.3.0");
    bool packaged = false;
    UpdateWatcher::Timings timings;
    std::unique_ptr<UpdateWatcher> watcher;
    QStringList said;
    QStringList offered;

    void make()
    {
        watcher = std::make_unique<UpdateWatcher>(
            service, UpdateWatcher::Hooks { [this] { return version; }, [this] { return clock; }, [this] { return packaged; } },
            timings);
        QObject::connect(watcher.get(), &UpdateWatcher::say, [this](const QString& t) { said << t; });
        QObject::connect(watcher.get(), &UpdateWatcher::offer, [this](const Release& r) { offered << r.version; });
    }
    void SetUp() override { make(); }

    void publish(const QString& v)
    {
        // The digest only has the right form and no archive is published, as these tests go no
        // further than the offer.
        site.publishFeed(v, site.base().toString() + QStringLiteral("/d/a.tar.gz"), QString(64, QLatin1Char('c')));
    }
    // Runs one check to its end.
    void check(bool asked = false)
    {
        // Listens before the check starts, since the signal may come before _check returns; the
        // count covers that case and wait() the later one.
        QSignalSpy done(watcher.get(), &UpdateWatcher::checked);
        detach(watcher->_check(asked));
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    }
};

} // namespace

TEST_F(WatcherFixture, DismissedVersionIsOfferedAgainOnlyWhenAskedOrSuperseded)
{
    publish(QStringLiteral("1.4.0"));
    check();
    EXPECT_EQ(offered, QStringList { QStringLiteral("1.4.0") });
    EXPECT_TRUE(watcher->showing());

    // While the dialog is open no other check runs.
    const auto before = watcher->lastCheck();
    // Moves the clock so that a check, had it run, would show as a new lastCheck().
    clock = clock.addSecs(60);
    detach(watcher->_check(true));
    EXPECT_EQ(watcher->lastCheck(), before);

    // Closing the dialog is what marks the offered version as dismissed and lets checks run again.
    watcher->dialogClosed();
    EXPECT_EQ(watcher->dismissedVersion(), QStringLiteral("1.4.0"));
    check();
    EXPECT_EQ(offered.size(), 1);
    EXPECT_TRUE(said.isEmpty());
    check(true);
    EXPECT_EQ(offered.size(), 2);
    watcher->dialogClosed();
    // Newer than the dismissed 1.4.0, so it is offered without being asked for.
    publish(QStringLiteral("1.4.1"));
    check();
    EXPECT_EQ(offered.last(), QStringLiteral("1.4.1"));
}

TEST_F(WatcherFixture, APackagedInstallIsNeverOfferedAnUpdateAndSaysWhereUpdatesComeFrom)
{
    packaged = true;
    // Newer than the installed 1.3.0: without the packaged flag it would be offered.
    publish(QStringLiteral("1.4.0"));
    check();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(said.isEmpty());
    check(true);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(said, QStringList { QStringLiteral("Esta instalação é atualizada pelo gerenciador de pacotes do sistema.") });
    EXPECT_FALSE(watcher->showing());
}

TEST_F(WatcherFixture, AskedChecksAnswerInTheMessageBar)
{
    // The version already installed. This and the malformed one below get the same answer, hence
    // two equal messages.
    publish(QStringLiteral("1.3.0"));
    check(true);
    publish(QStringLiteral("1.9.0.1")); // four parts: no release
    check(true);
    EXPECT_EQ(said, QStringList(2, QStringLiteral("Você já está na versão mais nova (1.3.0).")));

    // The feed is gone from the site, so the check ends in an error instead of finding no release.
    QFile::remove(site.root() + QStringLiteral("/downloads/explorer/latest.json"));
    check();
    EXPECT_EQ(said.size(), 2); // automatic checks fail silently
    check(true);
    EXPECT_EQ(said.last(), QStringLiteral("Não consegui procurar atualização agora."));
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(WatcherFixture, NotInstalledChecksNothing)
{
    // With no installed version there is nothing to compare 9.0.0 with, and even an asked check
    // stays silent.
    version.reset();
    publish(QStringLiteral("9.0.0"));
    check(true);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(said.isEmpty());
    EXPECT_TRUE(watcher->lastCheck()); // it still counts as a check
}

TEST_F(WatcherFixture, ComingBackChecksOnlyAfterHalfAnHour)
{
    publish(QStringLiteral("1.3.0"));
    QSignalSpy done(watcher.get(), &UpdateWatcher::checked);
    watcher->_stateChanged(Qt::ApplicationActive); // never checked yet
    ASSERT_TRUE(done.wait(10000));
    const QDateTime first = *watcher->lastCheck();

    // 20 minutes after the first check is too soon; 11 more make 31, past the half hour. At that
    // point losing focus still starts nothing, and only becoming active does.
    clock = clock.addSecs(20 * 60);
    watcher->_stateChanged(Qt::ApplicationActive);
    EXPECT_EQ(*watcher->lastCheck(), first);
    clock = clock.addSecs(11 * 60);
    watcher->_stateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(*watcher->lastCheck(), first);
    watcher->_stateChanged(Qt::ApplicationActive);
    // The time is taken when a check starts, so it can be compared without waiting for the answer.
    EXPECT_EQ(*watcher->lastCheck(), clock);
    // Lets the second check end before the fixture goes away.
    ASSERT_TRUE(done.wait(10000));
}

TEST_F(WatcherFixture, TimersAndTheTrayStartChecks)
{
    // First check after 1 ms, then one every 200 ms. These values reach the watcher only through
    // the make() that follows.
    timings = { .firstMs = 1, .periodMs = 200, .resumeAfterMs = 1800 * 1000 };
    make();
    publish(QStringLiteral("1.3.0"));
    QSignalSpy done(watcher.get(), &UpdateWatcher::checked);
    watcher->start();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return done.count() >= 3; }, 15000)); // first, then periodic
    // Checks started by the timers are not asked ones, so having nothing newer goes unsaid.
    EXPECT_TRUE(said.isEmpty());

    // The tray's request arrives on the app channel and is an asked check.
    (void)MethodChannel(channels::app, MethodChannel::End::host).invokeMethod(QStringLiteral("checkForUpdates"));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !said.isEmpty(); }, 10000));
    // The timers go on meanwhile but say nothing, so the first message is the answer to the tray.
    EXPECT_EQ(said.first(), QStringLiteral("Você já está na versão mais nova (1.3.0)."));
}
