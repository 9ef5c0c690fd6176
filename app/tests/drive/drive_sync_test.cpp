// The sync coordinator against the stand-in: one run at a time with one rerun, the timer
// driven by hand, nothing while signed out, the keep and upload settings in their files,
// each item's state, a session that expires mid-run and a drive folder that breaks.
#include "drive/drive_sync.h"
#include "drive/upload_confirmation.h"
#include "drive/sync/sync_state.h"
#include "sync_world.h"
#include "test_support.h"

#include <QCoroTimer>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::SyncWorld;

namespace {

// A timer that only ticks when told to.
struct HandTimer : SyncTimer {
    // Points to a counter kept by the rig, which therefore has to outlive the timer.
    int* made;
    // The callback from the last start(), empty until then. A test calls it in place of an
    // interval passing.
    std::function<void()> tick;
    int ms = 0;
    explicit HandTimer(int* made)
        : made(made)
    {
        ++*made;
    }
    // Only records what was asked for and schedules nothing, so a test can check the interval
    // without waiting for it.
    void start(int interval, std::function<void()> fn) override
    {
        ms = interval;
        tick = std::move(fn);
    }
};

// A coordinator on the world's drive folder whose token reads can be held back.
struct Rig {
    SyncWorld& world;
    // Read anew at each token request; a test may change it between runs, and signOut empties it.
    std::optional<QString> token = pellara::test::DriveService::token;
    // While false, a token read does not finish, which holds a run at its very start.
    bool gateOpen = true;
    // Goes up once per run, so it also tells how many runs have begun.
    int tokenReads = 0;
    int signOuts = 0;
    int timersMade = 0;
    // Borrowed: the coordinator owns the timer, and this is only a way to reach it.
    HandTimer* timer = nullptr;
    // Declared last so that it is destroyed first, while the fields its callbacks use through
    // `this` still exist.
    std::unique_ptr<DriveSync> sync;

    // The callbacks capture `this`, so a rig must stay where it was made and not be copied or
    // moved.
    explicit Rig(SyncWorld& w)
        : world(w)
    {
        DriveSync::Services s;
        s.accountsUrl = w.service.url();
        s.driveUrl = w.service.url();
        s.savedToken = [this]() -> QCoro::Task<std::optional<QString>> {
            // Counted before the gate, so a run that is being held already shows in the count.
            ++tokenReads;
            // Sleeping in the coroutine gives control back to the event loop, so the test can go
            // on and open the gate.
            while (!gateOpen)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return std::optional<QString>(token); // a copy: QCoro moves from what it is given
        };
        s.signOut = [this]() -> QCoro::Task<> {
            ++signOuts;
            token.reset();
            co_return;
        };
        s.makeTimer = [this] {
            auto t = std::make_unique<HandTimer>(&timersMade);
            // Taken before the return hands the ownership away.
            timer = t.get();
            return t;
        };
        sync = std::make_unique<DriveSync>(w.root, std::move(s));
    }

    // Syncs and waits until the coordinator is idle again.
    void syncAndSettle()
    {
        // running() is already true when syncNow returns, so the wait in settle cannot end before
        // the run has begun.
        sync->syncNow();
        settle();
    }
    void settle()
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test's own
        // checks still run.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !sync->running(); }, 30000));
    }
    // No status reads as an empty string here; tests that care about the difference ask
    // statusText() itself.
    QString status() const { return sync->statusText().value_or(QString()); }
};

// The name is a dummy: the coordinator finds an item's state and local path by its id.
DriveItem fileItem(const QString& id)
{
    DriveItem item;
    item.id = id;
    item.name = QStringLiteral("x");
    return item;
}

} // namespace

// Four requests in all, one that starts a run and three while it is held, must give two runs: the
// three collapse into a single rerun.
TEST(DriveSync, RequestsDuringARunCauseExactlyOneMoreRun)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    QSignalSpy finished(rig.sync.get(), &DriveSync::runFinished);
    // Closed before syncNow, so that the first run stops at its token read.
    rig.gateOpen = false;
    rig.sync->syncNow();
    ASSERT_TRUE(rig.sync->running());
    for (int i = 0; i < 3; ++i)
        rig.sync->syncNow();
    EXPECT_EQ(rig.tokenReads, 1); // no second run while the first is held
    rig.gateOpen = true;
    rig.settle();
    // settle waits out both runs, because running() stays true from the first into the rerun.
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(rig.tokenReads, 2);
    EXPECT_EQ(w.read("a.txt"), "alfa");
    // The text of the rerun: the first run fetched the file, so the second finds it already in the
    // folder.
    EXPECT_EQ(str(rig.status()), "Download da nuvem concluído: 1 já na pasta");
    EXPECT_FALSE(rig.sync->currentPath());
}

TEST(DriveSync, TimerStartsOnceTicksEveryFiveMinutesAndStops)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    QSignalSpy finished(rig.sync.get(), &DriveSync::runFinished);
    rig.sync->start();
    rig.settle();
    // A second start asks for another run but keeps the first timer: two runs finished, one timer
    // made.
    rig.sync->start();
    rig.settle();
    EXPECT_EQ(rig.timersMade, 1);
    ASSERT_TRUE(rig.timer);
    // 300 * 1000 ms is 300 seconds, the five minutes between ticks.
    EXPECT_EQ(rig.timer->ms, 300 * 1000);
    EXPECT_EQ(finished.count(), 2);

    w.service.put("b.txt", "bravo");
    rig.timer->tick();
    rig.settle();
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(w.read("b.txt"), "bravo");

    // Read before stop(), which must raise it.
    const int generation = rig.sync->generation();
    rig.sync->stop();
    EXPECT_FALSE(rig.sync->timerActive());
    EXPECT_GT(rig.sync->generation(), generation);
}

TEST(DriveSync, SignedOutRunsDoNothing)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    // Both forms of being signed out: no token at all, and a token that is an empty string.
    for (const std::optional<QString>& token : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        rig.token = token;
        // The service's counter runs on between the two passes, so the check compares it with its
        // value before the run.
        const int before = w.service.requests();
        QSignalSpy finished(rig.sync.get(), &DriveSync::runFinished);
        rig.syncAndSettle();
        // The run still ends with its signal, so a listener is not left waiting, though neither
        // the service nor the disk was touched.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(w.service.requests(), before);
        EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara"));
        EXPECT_FALSE(rig.sync->statusText());
    }
}

TEST(DriveSync, KeepAndUploadChoicesLiveInTheirFiles)
{
    SyncWorld w;
    const QString keptId = w.service.put("a.txt", "alfa");
    const QString offId = w.service.put("b.txt", "bravo");
    Rig rig(w);
    rig.syncAndSettle();
    ASSERT_EQ(w.read("b.txt"), "bravo");

    rig.sync->setKeep(offId, false);
    rig.settle();
    // The file is a JSON array of the ids that were unticked, not of those that are kept.
    EXPECT_EQ(pellara::test::readFile(w.root + "/.pellara/explorer-off.json"), "[\"" + offId.toUtf8() + "\"]");
    EXPECT_EQ(w.read("b.txt"), "bravo"); // unticking deletes nothing
    EXPECT_EQ(rig.sync->statusOf(fileItem(offId), false), DiskStatus::off);
    EXPECT_EQ(rig.sync->statusOf(fileItem(keptId), false), DiskStatus::onDisk);
    // The same kept file, present on disk, reads as off once the second argument is true.
    EXPECT_EQ(rig.sync->statusOf(fileItem(keptId), true), DiskStatus::off);

    // A fresh coordinator reads the choices back at its first run.
    Rig again(w);
    // A second coordinator on the same folder shares nothing in memory with the first, so the id
    // can only come from the file.
    again.syncAndSettle();
    EXPECT_EQ(again.sync->offIds(), QStringList({ offId }));

    // The upload choice is the existence of the marker file: on creates it, off removes it.
    rig.sync->setUpload(true);
    rig.settle();
    EXPECT_TRUE(QFileInfo::exists(w.root + "/.pellara/explorer-upload.on"));
    EXPECT_TRUE(rig.sync->uploadOn());
    rig.sync->setUpload(false);
    rig.settle();
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/explorer-upload.on"));

    // Workspaces go through the same setKeep as files, by their own id. With the one workspace
    // off, the run has nothing left to sync and says so.
    rig.sync->setKeep("personal", false);
    rig.settle();
    EXPECT_EQ(str(rig.status()), "Nenhum workspace marcado para o disco.");
    rig.sync->setKeep("personal", true);
    rig.sync->setKeep(offId, true);
    rig.settle();
    // With everything ticked again the file stays, holding an empty array.
    EXPECT_EQ(pellara::test::readFile(w.root + "/.pellara/explorer-off.json"), "[]");
}

TEST(DriveSync, ItemStatesFollowTheDisk)
{
    SyncWorld w;
    const QString id = w.service.put("Notas/a.txt", "alfa");
    Rig rig(w);
    EXPECT_EQ(rig.sync->statusOf(fileItem(id), false), DiskStatus::cloudOnly);
    rig.gateOpen = false;
    rig.sync->syncNow();
    // A wanted file counts as downloading from the moment a run is on, here even before the token
    // has been read.
    EXPECT_EQ(rig.sync->statusOf(fileItem(id), false), DiskStatus::downloading);
    rig.gateOpen = true;
    rig.settle();
    EXPECT_EQ(rig.sync->statusOf(fileItem(id), false), DiskStatus::onDisk);
    // Comes from what the run recorded for the id, as the item's own name is "x".
    EXPECT_EQ(rig.sync->localPath(fileItem(id)), w.path("Notas/a.txt"));
    w.remove("Notas/a.txt");
    // Seen without a new run, so the state looks at the disk and not only at what was recorded.
    EXPECT_EQ(rig.sync->statusOf(fileItem(id), false), DiskStatus::cloudOnly);
    EXPECT_FALSE(rig.sync->localPath(fileItem(id)));
    // With uploads off, a file deleted here is fetched again rather than trashed in the cloud.
    rig.syncAndSettle();
    EXPECT_EQ(rig.sync->statusOf(fileItem(id), false), DiskStatus::onDisk);
}

TEST(DriveSync, UploadsLocalEditsBeforeDownloading)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    rig.syncAndSettle();
    w.write("a.txt", "alfa editado aqui");
    w.write("novo.txt", "criado aqui");
    // Changing the setting starts a run by itself, so settling is enough for both changes to be
    // sent.
    rig.sync->setUpload(true);
    rig.settle();
    EXPECT_EQ(w.cloudFiles().value("a.txt"), "alfa editado aqui") << str(rig.status());
    EXPECT_EQ(w.cloudFiles().value("novo.txt"), "criado aqui");
    EXPECT_TRUE(rig.status().contains("1 enviado(s), 1 atualizado(s) na nuvem")) << str(rig.status());
}

TEST(DriveSync, SessionThatExpiresMidRunSignsOutAndLosesNothing)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    // start() rather than syncNow(), so that there is an active timer for the expiry to stop.
    rig.sync->start();
    rig.settle();
    w.service.put("b.txt", "bravo");
    w.service.put("c.txt", "charlie");
    // Skips one matching request and then refuses the rest. a.txt is already on disk, so the one
    // download let through is b.txt or c.txt.
    w.service.fault(QJsonObject { { "kind", "401" }, { "path", "/download" }, { "skip", 1 }, { "times", -1 } });
    QSignalSpy expired(rig.sync.get(), &DriveSync::sessionExpired);
    rig.syncAndSettle();
    EXPECT_EQ(expired.count(), 1);
    EXPECT_EQ(rig.signOuts, 1);
    EXPECT_FALSE(rig.sync->timerActive());
    EXPECT_EQ(str(rig.status()), "Sessão expirada. Entre novamente.");
    EXPECT_EQ(w.read("a.txt"), "alfa");
    // Of the two asked at once, the one fetched before the refusal is there and remembered.
    EXPECT_NE(w.has("b.txt"), w.has("c.txt"));
    const QString fetched = w.has("b.txt") ? "b.txt" : "c.txt";
    EXPECT_EQ(w.read(fetched), fetched == "b.txt" ? "bravo" : "charlie");
    // Loaded from disk, so the finished file was saved in the state although the run was cut
    // short. Without that record a later run could not know it as its own.
    EXPECT_TRUE(SyncState::load(w.root).files.contains("Arquivos Pessoais/" + fetched));

    // Signed out now: the next run does nothing.
    const int before = w.service.requests();
    rig.syncAndSettle();
    EXPECT_EQ(w.service.requests(), before);
}

TEST(DriveSync, BrokenDriveFolderGivesAClearStatus)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    rig.syncAndSettle();

    // The folder removed while the app runs: the next run makes it again.
    QDir(w.root).removeRecursively();
    rig.syncAndSettle();
    EXPECT_EQ(w.read("a.txt"), "alfa");

    // Something that is not a folder where the hidden folder goes.
    QDir(w.root + "/.pellara").removeRecursively();
    // A plain file under that name keeps the folder from being made, so the run cannot store its
    // state.
    pellara::test::writeFile(w.root + "/.pellara", "não é pasta");
    rig.syncAndSettle();
    EXPECT_TRUE(rig.status().startsWith("Não foi possível sincronizar: ")) << str(rig.status());
    rig.sync->setKeep("x", false);
    rig.settle();
    EXPECT_TRUE(rig.status().startsWith("Não foi possível sincronizar: ")) << str(rig.status());
    // The choice holds in memory even though it could not be written.
    EXPECT_TRUE(rig.sync->isOff("x"));
}

TEST(DriveSync, ServiceFailingMidRunEndsInAStatusAndTheNextRunCatchesUp)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.service.put("b.txt", "bravo");
    Rig rig(w);
    // Only downloads are dropped. The listing still works, so the run knows both files and counts
    // one failure for each.
    w.service.fault(QJsonObject { { "kind", "drop" }, { "path", "/download" }, { "times", -1 } });
    rig.syncAndSettle();
    EXPECT_TRUE(rig.status().startsWith("Sincronização incompleta: 2 falha(s). Arquivos Pessoais/a.txt: "))
        << str(rig.status());
    EXPECT_FALSE(w.has("a.txt"));
    // No half-fetched files are left behind after the failures.
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/tmp"));

    w.service.clearFaults();
    rig.syncAndSettle();
    EXPECT_EQ(str(rig.status()), "Download da nuvem concluído: 2 baixado(s)");
    EXPECT_EQ(w.read("b.txt"), "bravo");
}

TEST(DriveSync, WorkspaceWithoutAccessIsNamedAndTheOthersStillSync)
{
    SyncWorld w({ "--workspace", "7:Equipe", "--forbid", "ws_corp_7" });
    w.service.put("a.txt", "alfa");
    Rig rig(w);
    rig.syncAndSettle();
    // The refused workspace still counts among the known ones; only its content is out of reach.
    EXPECT_EQ(rig.sync->workspaces().size(), 2);
    EXPECT_TRUE(rig.status().endsWith(". Sem acesso: Equipe")) << str(rig.status());
    EXPECT_EQ(w.read("a.txt"), "alfa");
}

TEST(DriveSync, UntickingDuringARunEndsItAndTheNextRunSkipsTheFile)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.service.put("b.txt", "bravo");
    const QString lastId = w.service.put("c.txt", "charlie");
    Rig rig(w);
    // 200 ms a download keeps the run going long enough for the untick to land in the middle of
    // it.
    w.service.fault(QJsonObject { { "kind", "slow" }, { "path", "/download" }, { "delay_ms", 200 }, { "times", -1 } });
    QSignalSpy finished(rig.sync.get(), &DriveSync::runFinished);
    rig.sync->syncNow();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return rig.sync->currentPath().has_value(); }, 10000));
    rig.sync->setKeep(lastId, false);
    rig.settle();
    // The interrupted run and the one that setKeep asked for each finish once.
    EXPECT_EQ(finished.count(), 2);
    EXPECT_FALSE(w.has("c.txt"));
    EXPECT_EQ(w.read("a.txt"), "alfa");
    EXPECT_EQ(w.read("b.txt"), "bravo");
    EXPECT_EQ(rig.sync->statusOf(fileItem(lastId), false), DiskStatus::off);
}

// The question asked before uploads go on lists every change the run will then make in the
// cloud: a file whose new content equals a sibling's is an edit to send, not a reason to
// trash its cloud item.
TEST(DriveSync, TheConfirmationListsEveryChangeTheRunMakes)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.service.put("b.txt", "bravo");
    Rig rig(w);
    rig.syncAndSettle();
    w.write("a.txt", "bravo"); // cp b.txt a.txt
    w.write("c.txt", "charlie");
    // Uploads are still off here, so the preview only reports and the cloud stays as it was.
    const QStringList lines = confirmLines(pellara::test::run(rig.sync->previewUploads()));
    EXPECT_EQ(lines, QStringList({ "Novo: Arquivos Pessoais/c.txt", "Alterado: Arquivos Pessoais/a.txt" }));
    rig.sync->setUpload(true);
    rig.settle();
    // Compares every live content at each path, so an unwanted twin or a file missing from the
    // cloud would show up as well.
    EXPECT_EQ(w.cloudVersions(),
        (QMap<QString, QList<QByteArray>> { { "a.txt", { "bravo" } }, { "b.txt", { "bravo" } }, { "c.txt", { "charlie" } } }))
        << str(rig.status());
    EXPECT_TRUE(rig.status().contains("1 enviado(s), 1 atualizado(s) na nuvem")) << str(rig.status());
}
