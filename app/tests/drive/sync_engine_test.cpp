// Download and upload runs end to end against the stand-in: every row of the decision,
// renames and moves on each side, conflicts, a first sync into a non-empty folder, a lost
// state file, names that need changing.
#include "drive/sync/sync_state.h"
#include "sync_world.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::SyncWorld;

namespace {

QJsonObject at(const QString& path, const QString& extraKey = {}, const QString& extra = {})
{
    QJsonObject o { { "path", path } };
    if (!extraKey.isEmpty())
        o.insert(extraKey, extra);
    return o;
}

} // namespace

TEST(SyncDownload, EveryRowOfTheDecision)
{
    SyncWorld w;
    w.service.put("a.txt", "v1");
    w.service.put("Notas/b.txt", "b1");
    SyncReport first = w.down();
    EXPECT_EQ(first.downloaded, 2) << str(first.summary());
    EXPECT_EQ(w.read("a.txt"), "v1");
    EXPECT_EQ(w.read("Notas/b.txt"), "b1");
    // The folder for unfinished downloads must not outlive the run.
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/tmp"));

    SyncReport again = w.down(); // row 2
    EXPECT_EQ(again.alreadyThere, 2);
    EXPECT_EQ(again.downloaded, 0);
    EXPECT_EQ(str(again.summary()), "Download da nuvem concluído: 2 já na pasta");

    w.service.put("a.txt", "v2"); // row 4: the cloud changed
    w.write("Notas/b.txt", "b-local"); // row 5: edited here
    SyncReport changed = w.down();
    EXPECT_EQ(changed.downloaded, 1);
    EXPECT_EQ(w.read("a.txt"), "v2");
    EXPECT_EQ(changed.localEdits, QStringList({ "Arquivos Pessoais/Notas/b.txt" }));
    EXPECT_EQ(w.read("Notas/b.txt"), "b-local");

    // The previous run reported b.txt as a local edit but did not record that edit, so the known
    // version is still b1. Both "b-local" and "b-cloud" differ from it, which makes this a
    // conflict and not an update.
    w.service.put("Notas/b.txt", "b-cloud"); // row 6: both changed
    SyncReport conflict = w.down();
    EXPECT_EQ(conflict.conflicts, QStringList({ "Arquivos Pessoais/Notas/b (versão da nuvem).txt" }));
    EXPECT_EQ(conflict.downloaded, 1);
    EXPECT_EQ(w.read("Notas/b.txt"), "b-local");
    EXPECT_EQ(w.read("Notas/b (versão da nuvem).txt"), "b-cloud");
    SyncReport calm = w.down();
    // The conflict run recorded the cloud version as known once its copy was written. Without
    // that, b.txt would be in conflict again on each run instead of counting as a plain local
    // edit.
    EXPECT_EQ(calm.downloaded, 0);
    EXPECT_EQ(calm.localEdits, QStringList({ "Arquivos Pessoais/Notas/b.txt" }));

    // A download does not take a missing local file as a wish to delete it: the cloud still has
    // v2, so it is fetched again.
    w.remove("a.txt"); // row 1 with an entry: brought back
    EXPECT_EQ(w.down().downloaded, 1);
    EXPECT_EQ(w.read("a.txt"), "v2");

    // Row 3 and row 2 without an entry: the state is lost.
    QFile::remove(w.root + "/.pellara/sync-state.json");
    // With no entry to compare against, two different contents cannot be ranked as old and new.
    // The local one keeps the name and the cloud's goes to a copy beside it.
    w.write("a.txt", "outra coisa");
    SyncReport lost = w.down();
    EXPECT_EQ(w.read("a.txt"), "outra coisa");
    EXPECT_EQ(w.read("a (versão da nuvem).txt"), "v2");
    // The earlier copy of b's cloud version still holds it: reported again, not fetched.
    EXPECT_TRUE(lost.conflicts.contains("Arquivos Pessoais/Notas/b (versão da nuvem).txt"));
    EXPECT_EQ(lost.downloaded, 1);
}

TEST(SyncDownload, CloudRenamesMovesAndRemovals)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.service.put("c.txt", "charlie");
    w.service.put("d.txt", "delta");
    w.service.put("e.txt", "eco");
    w.down();

    w.service.control("POST", "/_control/rename", at("a.txt", "new_name", "b.txt"));
    w.service.control("POST", "/_control/move", at("c.txt", "to", "Pasta"));
    w.service.control("POST", "/_control/rename", at("e.txt", "new_name", "E.txt")); // case only
    w.write("d.txt", "delta editado");
    w.service.control("POST", "/_control/rename", at("d.txt", "new_name", "dd.txt"));
    const SyncReport moved = w.down();
    // The three are a.txt to b.txt, c.txt into Pasta and e.txt to E.txt. Their local files were
    // untouched, so they are moved in place and not fetched again.
    EXPECT_EQ(moved.moved, 3) << str(moved.summary());
    EXPECT_EQ(moved.downloaded, 1); // dd.txt: the local d.txt was edited, so it stays
    EXPECT_EQ(w.read("b.txt"), "alfa");
    EXPECT_FALSE(w.has("a.txt"));
    EXPECT_EQ(w.read("Pasta/c.txt"), "charlie");
    EXPECT_EQ(w.read("E.txt"), "eco");
    // On a file system that ignores case, reading E.txt would work even if the file were still
    // called e.txt. Only the folder listing shows the real spelling.
    EXPECT_FALSE(QDir(w.path("")).entryList().contains("e.txt"));
    EXPECT_EQ(w.read("d.txt"), "delta editado");
    EXPECT_EQ(w.read("dd.txt"), "delta");
    EXPECT_EQ(moved.outsideCloud, QStringList({ "Arquivos Pessoais/d.txt" }));

    w.service.control("POST", "/_control/trash", at("b.txt"));
    w.remove("Pasta/c.txt");
    w.service.control("POST", "/_control/trash", at("Pasta/c.txt"));
    const SyncReport removed = w.down();
    EXPECT_TRUE(w.has("b.txt"));
    EXPECT_TRUE(removed.outsideCloud.contains("Arquivos Pessoais/b.txt"));
    // An entry lives as long as either side has the file. c.txt is gone from both, so its entry
    // goes; b.txt is still here, so its entry stays and the file remains known as one that came
    // from the cloud.
    const SyncState state = SyncState::load(w.root);
    EXPECT_FALSE(state.files.contains("Arquivos Pessoais/Pasta/c.txt"));
    EXPECT_TRUE(state.files.contains("Arquivos Pessoais/b.txt"));
}

TEST(SyncDownload, NamesThatNeedChanging)
{
    SyncWorld w({ "--checksum-case", "mixed" });
    // These two names differ only in case and would share one file on some file systems. The one
    // created at 1000 keeps its name and the one created at 2000 gets the number, whatever the
    // spelling.
    w.service.control("POST", "/_control/put",
        QJsonObject { { "path", "Relatório.pdf" }, { "data", "velho" }, { "created_ms", 1000 } });
    w.service.control("POST", "/_control/put",
        QJsonObject { { "path", "relatório.pdf" }, { "data", "novo" }, { "created_ms", 2000 } });
    w.service.put("a:b.txt", "dois pontos");
    // The sync keeps its own state in a folder called .pellara, so a cloud folder of that name is
    // written with an underscore in front.
    w.service.put(".pellara/x.txt", "não é o estado");
    const SyncReport report = w.down();
    EXPECT_TRUE(report.failures.isEmpty()) << str(report.summary());
    EXPECT_EQ(w.read("Relatório.pdf"), "velho");
    EXPECT_EQ(w.read("relatório (2).pdf"), "novo");
    EXPECT_EQ(w.read("a_b.txt"), "dois pontos");
    EXPECT_EQ(w.read("_.pellara/x.txt"), "não é o estado");
    // The changed names must come out the same on each run. If they did not, the second run would
    // look for the files under other names and fetch them again.
    EXPECT_EQ(w.down().alreadyThere, 4);
}

TEST(SyncDownload, FirstSyncIntoANonEmptyFolderMergesAndDeletesNothing)
{
    SyncWorld w;
    w.service.put("igual.txt", "mesmo");
    w.service.put("diferente.txt", "da nuvem");
    w.write("igual.txt", "mesmo");
    w.write("diferente.txt", "daqui");
    w.write("so-aqui.txt", "local");
    QDir().mkpath(w.path("pasta.txt")); // a folder where the cloud has a file
    w.service.put("pasta.txt", "arquivo");
    const SyncReport report = w.down();
    // Only igual.txt counts: its content matches, so it is adopted without a transfer even though
    // no earlier sync knew it.
    EXPECT_EQ(report.alreadyThere, 1);
    EXPECT_EQ(w.read("diferente.txt"), "daqui");
    EXPECT_EQ(w.read("diferente (versão da nuvem).txt"), "da nuvem");
    EXPECT_EQ(w.read("so-aqui.txt"), "local");
    EXPECT_TRUE(QFileInfo(w.path("pasta.txt")).isDir());
    // A folder in the file's place is treated like a differing local version: it stays, and the
    // cloud file goes to a copy beside it.
    EXPECT_EQ(w.read("pasta (versão da nuvem).txt"), "arquivo");
}

TEST(SyncDownload, ForbiddenAndFailingWorkspaces)
{
    SyncWorld w({ "--workspace", "7:Equipe", "--workspace", "8:Vendas" });
    w.service.put("x.txt", "x", "ws_corp_8");
    const QList<SyncWorkspace> wanted { { "personal", "Arquivos Pessoais" }, { "ws_corp_7", "Equipe" },
        { "ws_corp_8", "Vendas" } };
    const auto never = [] { return false; };
    // This run has access to all three workspaces, so Equipe and Vendas enter the state before
    // access is refused. Nova is first asked for when it is already forbidden, which is the case
    // the later checks tell apart.
    pellara::test::run(downloadWorkspaces(never, {}, w.remote, w.root, {}, wanted));
    w.service.config({ { "forbidden", QJsonArray { "ws_corp_7", "ws_corp_8", "ws_corp_9" } } });
    const SyncReport report = pellara::test::run(
        downloadWorkspaces(never, {}, w.remote, w.root, {}, wanted + QList<SyncWorkspace> { { "ws_corp_9", "Nova" } }));
    EXPECT_EQ(report.forbidden, QStringList({ "Equipe", "Vendas", "Nova" }));
    const SyncState state = SyncState::load(w.root);
    EXPECT_TRUE(state.workspaces.contains("ws_corp_7")); // worked before: keeps its folder
    EXPECT_FALSE(state.workspaces.contains("ws_corp_9"));
    EXPECT_TRUE(QFileInfo::exists(w.root + "/Vendas/x.txt")); // nothing judged removed
    // A refusal must not be read as an empty workspace, or x.txt would be reported as gone from
    // the cloud.
    EXPECT_TRUE(report.outsideCloud.isEmpty());

    // A root that does not exist is reported as a failure that asks for the folder again. value(0)
    // yields an empty string when there is no failure, so the comparison fails without an
    // out-of-range access.
    SyncReport missing = pellara::test::run(downloadWorkspaces(never, {}, w.remote, w.root + "/nada", {}, wanted));
    EXPECT_EQ(str(missing.failures.value(0)),
        str("A pasta \"" + w.root + "/nada\" não foi encontrada. Escolha a pasta de novo."));
}

TEST(SyncDownload, StoppedDuringTheThirdFile)
{
    SyncWorld w;
    for (const char* name : { "1.txt", "2.txt", "3.txt", "4.txt" })
        w.service.put(name, QByteArray(name) + QByteArray(300000, 'x'));
    int files = 0;
    bool stopping = false;
    // The progress callback gets a zero-based index. At index 2 it raises the flag that the first
    // callback returns, so the stop comes after 3.txt was announced but before it is finished:
    // three files started, two downloaded.
    const SyncReport report = pellara::test::run(downloadWorkspaces([&] { return stopping; },
        [&](int index, int, const QString&) {
            files = index + 1;
            stopping = index == 2;
        },
        w.remote, w.root, {}, { { "personal", "Arquivos Pessoais" } }));
    EXPECT_EQ(files, 3);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(report.summary().startsWith("Sincronização interrompida: "));
    EXPECT_EQ(report.downloaded, 2);
    EXPECT_FALSE(w.has("3.txt"));
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/tmp"));
    // The state of a stopped run holds just the finished files, which lets the next run fetch the
    // other two and no more.
    EXPECT_EQ(SyncState::load(w.root).files.size(), 2);
    EXPECT_EQ(w.down().downloaded, 2);
}

TEST(SyncUpload, NewEditedRenamedMovedAndDeletedFiles)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.service.put("b.txt", "bravo");
    w.service.put("c.txt", "charlie");
    w.service.put("vazio.txt", "");
    w.down();

    // The download recorded what it wrote, so an upload straight after it finds nothing to send
    // and its summary is empty.
    EXPECT_EQ(str(w.up().summary()), "");
    w.write("novo.txt", "novo");
    w.write("a.txt", "alfa editado");
    // A file that vanished and a new one with the same content are matched as a rename. The move
    // into Novos counts the same way, which gives the two in report.renamed without sending any
    // content.
    w.rename("b.txt", "b2.txt");
    w.rename("c.txt", "Novos/c.txt");
    w.remove("vazio.txt");
    // Hidden files, "~$" lock files, unfinished downloads and anything inside a hidden folder are
    // left out of the upload. The comparison of the whole cloud below would show any of them.
    w.write(".oculto", "nunca");
    w.write("~$Relatório.docx", "nunca");
    w.write("foto.JPG.download", "nunca");
    w.write(".git/config", "nunca");
    const UploadReport report = w.up();
    EXPECT_EQ(report.sent, 1) << str(report.summary());
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.renamed, 2);
    EXPECT_TRUE(report.failures.isEmpty()) << str(report.summary());

    const QMap<QString, QByteArray> cloud = w.cloudFiles();
    EXPECT_EQ(cloud,
        (QMap<QString, QByteArray> { { "a.txt", "alfa editado" }, { "b2.txt", "bravo" }, { "Novos/c.txt", "charlie" },
            { "novo.txt", "novo" }, { "vazio.txt", "" } }));
    EXPECT_TRUE(w.service.everyContent().contains("alfa")); // the old version is in the trash

    const SyncReport after = w.down();
    EXPECT_EQ(after.downloaded, 1); // only vazio.txt, deleted here, comes back
    // The renames began on this side and the upload already applied them in the cloud, so the
    // download has nothing left to move.
    EXPECT_EQ(after.moved, 0);
    EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    EXPECT_EQ(str(w.up().summary()), "");
}

TEST(SyncUpload, RecentAndAmbiguousFilesWait)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.down();
    // Written with the plain helper so that its time stays at now. The upload leaves such a fresh
    // file for a later run, while the files from w.write go up at once.
    pellara::test::writeFile(w.path("agora.txt"), "recente"); // stamped now
    w.write("copia1.txt", "alfa");
    w.write("copia2.txt", "alfa");
    w.remove("a.txt");
    const UploadReport report = w.up();
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(report.sent, 2); // two copies of one vanished file are new files
    const QMap<QString, QByteArray> cloud = w.cloudFiles();
    EXPECT_FALSE(cloud.contains("agora.txt"));
    EXPECT_TRUE(cloud.contains("a.txt"));
}

TEST(SyncBothSides, ConflictsOnBothSidesAtOnceLoseNothing)
{
    SyncWorld w;
    w.service.put("a.txt", "base");
    w.service.put("b.txt", "base b");
    w.sync();
    w.write("a.txt", "daqui");
    w.service.put("a.txt", "de lá");
    w.write("b.txt", "b daqui");
    w.service.put("b.txt", "b de lá");
    // Taken after both sides were edited, so it holds the two new versions of each file and all of
    // them must survive the syncs below.
    const QSet<QByteArray> before = w.everything();
    w.sync();
    EXPECT_EQ(w.read("a.txt"), "daqui");
    EXPECT_EQ(w.read("a (versão da nuvem).txt"), "de lá");
    EXPECT_EQ(w.read("b (versão da nuvem).txt"), "b de lá");
    w.sync(); // now the local edits go up; the cloud versions stay in the copies and the trash
    w.sync();
    EXPECT_TRUE(w.lost(before).isEmpty()) << str(w.lost(before).join(", "));
    EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    // Cloud copies exist for the user of this folder only; they are not sent, and differences()
    // does not count them.
    EXPECT_FALSE(w.cloudFiles().contains("a (versão da nuvem).txt"));
}

// A file the cloud removed or moved away keeps its local edit here, is reported as kept here
// and is never sent: the cloud's removal stands and nothing of this side is lost.
TEST(SyncBothSides, AnEditOfAFileGoneFromTheCloudStaysHereUnsent)
{
    // editFirst places the local edit before or after the sync that first sees the cloud's change.
    // When it is false, the removal is already known by the time the file is edited.
    struct Case {
        const char* name;
        bool editFirst;
        QString route;
        QJsonObject body;
    };
    const QList<Case> cases {
        { "trashed, then edited here", false, "/_control/trash", at("a.txt") },
        { "edited here, then trashed", true, "/_control/trash", at("a.txt") },
        { "edited here, then renamed there", true, "/_control/rename", at("a.txt", "new_name", "b.txt") },
        { "edited here, then moved there", true, "/_control/move", at("a.txt", "to", "Pasta") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncWorld w;
        w.service.put("a.txt", "base");
        w.sync();
        if (c.editFirst)
            w.write("a.txt", "editado aqui");
        w.service.control("POST", c.route, c.body);
        w.sync();
        if (!c.editFirst)
            w.write("a.txt", "editado aqui");
        w.sync();
        // The upload must stay silent as well as send nothing, since the file is reported by the
        // download as outside the cloud.
        EXPECT_EQ(str(w.up().summary()), "");
        const SyncReport report = w.down();
        EXPECT_EQ(report.outsideCloud, QStringList({ "Arquivos Pessoais/a.txt" })) << str(report.summary());
        EXPECT_EQ(w.read("a.txt"), "editado aqui");
        // everyContent() also covers the trash, so this shows that the edit never reached the
        // cloud, not even as a version replaced later.
        EXPECT_FALSE(w.service.everyContent().contains("editado aqui"));
        EXPECT_TRUE(w.service.everyContent().contains("base"));
        EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    }
}
