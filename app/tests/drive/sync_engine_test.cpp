// Download and upload runs end to end against the stand-in: every row of the decision,
// renames and moves on each side, conflicts, a first sync into a non-empty folder, a lost
// state file, names that need changing.
#include "drive/drive_errors.h"
#include "drive/sync/sync_state.h"
#include "sync_world.h"
#include "test_support.h"
#include "unprivileged.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::SyncWorld;

namespace {

// Builds the body of a control request: the path alone, or the path with one more key such as
// new_name or to.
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
    // The temporary folder used for incoming files must be gone after a run that finished.
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/tmp"));

    // Nothing changed on either side, so both files count as already there and no content is
    // fetched.
    SyncReport again = w.down(); // row 2
    EXPECT_EQ(again.alreadyThere, 2);
    EXPECT_EQ(again.downloaded, 0);
    EXPECT_EQ(str(again.summary()), "Download da nuvem concluído: 2 já na pasta");

    w.service.put("a.txt", "v2"); // row 4: the cloud changed
    w.write("Notas/b.txt", "b-local"); // row 5: edited here
    SyncReport changed = w.down();
    EXPECT_EQ(changed.downloaded, 1);
    EXPECT_EQ(w.read("a.txt"), "v2");
    // A download only reports an edit made here; it neither overwrites the file nor sends it.
    EXPECT_EQ(changed.localEdits, QStringList({ "Arquivos Pessoais/Notas/b.txt" }));
    EXPECT_EQ(w.read("Notas/b.txt"), "b-local");

    w.service.put("Notas/b.txt", "b-cloud"); // row 6: both changed
    SyncReport conflict = w.down();
    // The local file keeps its name and the cloud's content is placed beside it, with the mark
    // inserted before the extension.
    EXPECT_EQ(conflict.conflicts, QStringList({ "Arquivos Pessoais/Notas/b (versão da nuvem).txt" }));
    EXPECT_EQ(conflict.downloaded, 1);
    EXPECT_EQ(w.read("Notas/b.txt"), "b-local");
    EXPECT_EQ(w.read("Notas/b (versão da nuvem).txt"), "b-cloud");
    // The copy already holds the cloud's version, so a repeated run must not fetch it again or
    // make another copy; b.txt now counts as a plain local edit.
    SyncReport calm = w.down();
    EXPECT_EQ(calm.downloaded, 0);
    EXPECT_EQ(calm.localEdits, QStringList({ "Arquivos Pessoais/Notas/b.txt" }));

    // A file missing here is not taken as a wish to delete it: the cloud still has it, so it is
    // fetched again.
    w.remove("a.txt"); // row 1 with an entry: brought back
    EXPECT_EQ(w.down().downloaded, 1);
    EXPECT_EQ(w.read("a.txt"), "v2");

    // Row 3 and row 2 without an entry: the state is lost.
    QFile::remove(w.root + "/.pellara/sync-state.json");
    // Without an entry there is no record of what was last synced, so content that differs from
    // the cloud's is kept and treated as a conflict, not replaced as outdated.
    w.write("a.txt", "outra coisa");
    SyncReport lost = w.down();
    EXPECT_EQ(w.read("a.txt"), "outra coisa");
    EXPECT_EQ(w.read("a (versão da nuvem).txt"), "v2");
    // The earlier copy of b's cloud version still holds it: reported again, not fetched.
    EXPECT_TRUE(lost.conflicts.contains("Arquivos Pessoais/Notas/b (versão da nuvem).txt"));
    // The single download is the cloud's v2 for a.txt.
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
    // The edit comes before the cloud's rename, so following the rename would carry unsent work to
    // another name.
    w.write("d.txt", "delta editado");
    w.service.control("POST", "/_control/rename", at("d.txt", "new_name", "dd.txt"));
    const SyncReport moved = w.down();
    // Counts a.txt to b.txt, c.txt into Pasta and e.txt to E.txt; d.txt is not among them, as it
    // was edited.
    EXPECT_EQ(moved.moved, 3) << str(moved.summary());
    EXPECT_EQ(moved.downloaded, 1); // dd.txt: the local d.txt was edited, so it stays
    EXPECT_EQ(w.read("b.txt"), "alfa");
    EXPECT_FALSE(w.has("a.txt"));
    EXPECT_EQ(w.read("Pasta/c.txt"), "charlie");
    EXPECT_EQ(w.read("E.txt"), "eco");
    // Reads the names as the folder lists them: on a disk that ignores case, asking whether e.txt
    // exists would also find E.txt.
    EXPECT_FALSE(QDir(w.path("")).entryList().contains("e.txt"));
    EXPECT_EQ(w.read("d.txt"), "delta editado");
    EXPECT_EQ(w.read("dd.txt"), "delta");
    // The cloud's item is now dd.txt, so the edited d.txt has no counterpart left and is reported
    // as being only here.
    EXPECT_EQ(moved.outsideCloud, QStringList({ "Arquivos Pessoais/d.txt" }));

    w.service.control("POST", "/_control/trash", at("b.txt"));
    // c.txt disappears on both sides while b.txt disappears only from the cloud, which sets up the
    // two outcomes checked in the state below.
    w.remove("Pasta/c.txt");
    w.service.control("POST", "/_control/trash", at("Pasta/c.txt"));
    const SyncReport removed = w.down();
    EXPECT_TRUE(w.has("b.txt"));
    EXPECT_TRUE(removed.outsideCloud.contains("Arquivos Pessoais/b.txt"));
    const SyncState state = SyncState::load(w.root);
    // With the file gone from both sides its entry is dropped. The entry of b.txt stays for as
    // long as the file does, so a later run still knows that it once came from the cloud.
    EXPECT_FALSE(state.files.contains("Arquivos Pessoais/Pasta/c.txt"));
    EXPECT_TRUE(state.files.contains("Arquivos Pessoais/b.txt"));
}

TEST(SyncDownload, CloudNamesAreKeptExactly)
{
    SyncWorld w({ "--checksum-case", "mixed" });
    // created_ms settles which of two equal names is the older, and twin adds a second item under
    // a name in use instead of replacing the first.
    const auto put = [&](const char* path, const char* data, int createdMs, bool twin = false) {
        w.service.control("POST", "/_control/put",
            QJsonObject { { "path", path }, { "data", data }, { "created_ms", createdMs }, { "new", twin } });
    };
    put("Relatório.pdf", "velho", 1000);
    put("relatório.pdf", "novo", 2000); // another name on this disk
    put("Dois.txt", "primeiro", 1000);
    put("Dois.txt", "segundo", 2000, true); // the same name twice: the older keeps it
    put("a:b\\c.txt", "dois pontos e barra invertida", 3000);
    put(".pellara/x.txt", "não é o estado", 4000);
    const SyncReport report = w.down();
    EXPECT_TRUE(report.failures.isEmpty()) << str(report.summary());
    // Case, accents, colon and backslash survive as they are. Only two names change: the younger
    // twin gets " (2)", and the folder named like the sync's own .pellara gets an underscore in
    // front.
    EXPECT_EQ(w.localFiles(),
        (QMap<QString, QByteArray> { { "Relatório.pdf", "velho" }, { "relatório.pdf", "novo" },
            { "Dois.txt", "primeiro" }, { "Dois (2).txt", "segundo" }, { "a:b\\c.txt", "dois pontos e barra invertida" },
            { "_.pellara/x.txt", "não é o estado" } }));
    // The changed names must come out the same on the next run; otherwise the twin or the
    // _.pellara file would be fetched again under another name.
    EXPECT_EQ(w.down().alreadyThere, 6);
}

// A tree read with nothing left out, less what the user keeps off the disk, is the tree the
// download would read itself; what an upload half read and left as it was serves the download.
TEST(SyncDownload, TreesReadEarlierInTheSyncAreTheTreesItWouldRead)
{
    SyncWorld w;
    w.service.put("a.txt", "a");
    const QString offFile = w.service.put("b.txt", "b");
    w.service.put("Pasta/c.txt", "c");
    w.service.put("Pasta/Funda/d.txt", "d");
    // Pasta/Funda already exists because of d.txt; the request is made to learn its id.
    const QString offFolder = w.service.control("POST", "/_control/folder", QJsonObject { { "path", "Pasta/Funda" } })
                                  .toObject()
                                  .value("id")
                                  .toString();
    w.service.put("Outra/e.txt", "e");
    w.service.config({ { "ai_excluded", QJsonObject { { "personal", QJsonArray { offFolder } } } } });
    // One file and one folder are kept off the disk, so both ways of leaving something out are
    // covered.
    const QSet<QString> offIds { offFile, offFolder };
    const CloudTree full = pellara::test::run(readCloudTree(w.remote, "personal", "P", {}));
    const CloudTree read = pellara::test::run(readCloudTree(w.remote, "personal", "P", offIds));
    // Removing the ids afterwards from a complete tree must give what reading with those ids
    // gives, in files, folders, folder ids and AI folders alike.
    const CloudTree kept = withoutOff(full, offIds);
    EXPECT_EQ(kept.folders, read.folders);
    EXPECT_EQ(kept.files, read.files);
    EXPECT_EQ(kept.folderIds, read.folderIds);
    EXPECT_EQ(kept.aiFolders, read.aiFolders);
    // Of five files, b.txt is left out by its own id and Pasta/Funda/d.txt through its folder,
    // which leaves a.txt, Pasta/c.txt and Outra/e.txt.
    EXPECT_EQ(read.files.size(), 3);
    EXPECT_EQ(withoutOff(full, {}).files, full.files);

    // The tree an unchanged upload half read is what the download then works from.
    w.sync();
    // Added only in the cloud: the upload half has nothing to send and so leaves the tree as it
    // read it, while the download has one file to fetch.
    w.service.putNew("a.txt", "gêmeo");
    const QList<UploadPlan> plans = pellara::test::run(planWorkspaces(w.remote, w.root, { { "personal", SyncWorld::folder } }));
    const UploadReport sent = pellara::test::run(runUploads(w.remote, w.root, plans, [] { return false; }));
    // Keeps what the upload half read only where it still describes the cloud after the uploads;
    // trees is keyed by workspace id, and the state can be passed on as well.
    const ReadAlready earlier = unchangedReads(plans, sent);
    ASSERT_TRUE(earlier.trees.contains("personal"));
    ASSERT_TRUE(earlier.state);
    // Counted after the planning and the uploads, so that the difference covers the download
    // alone.
    const int before = w.service.requests();
    const SyncReport report = w.down({}, earlier);
    EXPECT_EQ(report.downloaded, 1) << str(report.summary());
    EXPECT_EQ(w.read("a (2).txt"), "gêmeo");
    EXPECT_EQ(w.service.requests() - before, 1); // the twin's download, no listing
}

TEST(SyncDownload, FirstSyncIntoANonEmptyFolderMergesAndDeletesNothing)
{
    SyncWorld w;
    w.service.put("igual.txt", "mesmo");
    w.service.put("diferente.txt", "da nuvem");
    // Same name and same content without any state: the file is adopted as already there instead
    // of being fetched or copied.
    w.write("igual.txt", "mesmo");
    w.write("diferente.txt", "daqui");
    w.write("so-aqui.txt", "local");
    // A folder cannot be replaced by a file without losing what is in it, so the cloud's file has
    // to take the name of a copy.
    QDir().mkpath(w.path("pasta.txt")); // a folder where the cloud has a file
    w.service.put("pasta.txt", "arquivo");
    const SyncReport report = w.down();
    // Only igual.txt counts; the other two cloud files arrive as copies beside what was here.
    EXPECT_EQ(report.alreadyThere, 1);
    EXPECT_EQ(w.read("diferente.txt"), "daqui");
    EXPECT_EQ(w.read("diferente (versão da nuvem).txt"), "da nuvem");
    EXPECT_EQ(w.read("so-aqui.txt"), "local");
    EXPECT_TRUE(QFileInfo(w.path("pasta.txt")).isDir());
    EXPECT_EQ(w.read("pasta (versão da nuvem).txt"), "arquivo");
}

TEST(SyncDownload, ForbiddenAndFailingWorkspaces)
{
    SyncWorld w({ "--workspace", "7:Equipe", "--workspace", "8:Vendas" });
    w.service.put("x.txt", "x", "ws_corp_8");
    const QList<SyncWorkspace> wanted { { "personal", "Arquivos Pessoais" }, { "ws_corp_7", "Equipe" },
        { "ws_corp_8", "Vendas" } };
    const auto never = [] { return false; };
    // A first run while access is still allowed, so that Equipe and Vendas are known to the state
    // before they are forbidden.
    pellara::test::run(downloadWorkspaces(never, {}, w.remote, w.root, {}, wanted));
    // ws_corp_9 joins the list without ever having been synced, to compare it with the two that
    // were.
    w.service.config({ { "forbidden", QJsonArray { "ws_corp_7", "ws_corp_8", "ws_corp_9" } } });
    const SyncReport report = pellara::test::run(
        downloadWorkspaces(never, {}, w.remote, w.root, {}, wanted + QList<SyncWorkspace> { { "ws_corp_9", "Nova" } }));
    // Named by folder, in the order in which the workspaces were asked for.
    EXPECT_EQ(report.forbidden, QStringList({ "Equipe", "Vendas", "Nova" }));
    const SyncState state = SyncState::load(w.root);
    EXPECT_TRUE(state.workspaces.contains("ws_corp_7")); // worked before: keeps its folder
    EXPECT_FALSE(state.workspaces.contains("ws_corp_9"));
    EXPECT_TRUE(QFileInfo::exists(w.root + "/Vendas/x.txt")); // nothing judged removed
    // Being refused access tells nothing about the files, so x.txt must not be reported as gone
    // from the cloud.
    EXPECT_TRUE(report.outsideCloud.isEmpty());

    // A sync root that does not exist ends in a failure entry of the report, not in an exception.
    SyncReport missing = pellara::test::run(downloadWorkspaces(never, {}, w.remote, w.root + "/nada", {}, wanted));
    // value(0) gives an empty string for an empty list, so a missing failure shows up as a
    // mismatch and not as a crash.
    EXPECT_EQ(str(missing.failures.value(0)),
        str("A pasta \"" + w.root + "/nada\" não foi encontrada. Escolha a pasta de novo."));
}

// Stopped with two files in place and two still coming: those two leave no temporary file,
// the state keeps the two, removals are not judged, and the next run fetches the rest.
TEST(SyncDownload, StoppedWithFilesInFlight)
{
    SyncWorld w;
    for (const char* name : { "1.txt", "2.txt", "3.txt", "4.txt" }) {
        // The name at the start makes the contents differ, so no file can pass for another.
        const QString id = w.service.put(name, QByteArray(name) + QByteArray(300000, 'x'));
        // Compares bytes, so "3.txt" and "4.txt" are held back by 1500 ms while "1.txt" and
        // "2.txt" arrive at once.
        if (QByteArray(name) >= "3")
            w.service.fault({ { "kind", "slow" }, { "path", "/files/" + id + "/download" }, { "delay_ms", 1500 } });
    }
    // A complete run would report this file as being only here; a stopped one must not, because it
    // has not seen everything.
    w.write("só aqui.txt", "não é da nuvem");
    int started = 0;
    // The stop condition turns true once the first two files are in place, when the delayed ones
    // have been started but not finished.
    const SyncReport report = pellara::test::run(
        downloadWorkspaces([&] { return w.has("1.txt") && w.has("2.txt"); },
            [&](int, int, const QString&) { ++started; }, w.remote, w.root, {}, { { "personal", "Arquivos Pessoais" } }));
    EXPECT_EQ(started, 4);
    EXPECT_TRUE(report.stopped);
    EXPECT_TRUE(report.summary().startsWith("Sincronização interrompida: ")) << str(report.summary());
    EXPECT_EQ(report.downloaded, 2);
    EXPECT_FALSE(w.has("3.txt"));
    EXPECT_FALSE(w.has("4.txt"));
    EXPECT_FALSE(QFileInfo::exists(w.root + "/.pellara/tmp"));
    EXPECT_EQ(SyncState::load(w.root).files.size(), 2);
    EXPECT_TRUE(report.outsideCloud.isEmpty());
    // The two files kept in the state are recognised, so just 3.txt and 4.txt are fetched.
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

    // An empty summary means that the run had nothing to report: what was just downloaded must not
    // be sent back.
    EXPECT_EQ(str(w.up().summary()), "");
    w.write("novo.txt", "novo");
    w.write("a.txt", "alfa editado");
    // Both renames keep their content, and that content occurs nowhere else, so each can be
    // matched to the file that vanished.
    w.rename("b.txt", "b2.txt");
    w.rename("c.txt", "Novos/c.txt");
    w.remove("vazio.txt");
    // These four must never be sent: a leading dot, a leading ~$, the ending .download and a file
    // inside a dot folder.
    w.write(".oculto", "nunca");
    w.write("~$Relatório.docx", "nunca");
    w.write("foto.JPG.download", "nunca");
    w.write(".git/config", "nunca");
    const UploadReport report = w.up();
    // novo.txt is the one sent and a.txt the one updated; b.txt and c.txt count as renamed, the
    // move into Novos included.
    EXPECT_EQ(report.sent, 1) << str(report.summary());
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.renamed, 2);
    EXPECT_TRUE(report.failures.isEmpty()) << str(report.summary());

    const QMap<QString, QByteArray> cloud = w.cloudFiles();
    // vazio.txt is still in the cloud: deleting a file here does not delete it there.
    EXPECT_EQ(cloud,
        (QMap<QString, QByteArray> { { "a.txt", "alfa editado" }, { "b2.txt", "bravo" }, { "Novos/c.txt", "charlie" },
            { "novo.txt", "novo" }, { "vazio.txt", "" } }));
    EXPECT_TRUE(w.service.everyContent().contains("alfa")); // the old version is in the trash

    const SyncReport after = w.down();
    EXPECT_EQ(after.downloaded, 1); // only vazio.txt, deleted here, comes back
    EXPECT_EQ(after.moved, 0);
    EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    // The state now matches both sides, so a second upload finds nothing to do.
    EXPECT_EQ(str(w.up().summary()), "");
}

TEST(SyncUpload, RecentAndAmbiguousFilesWait)
{
    SyncWorld w;
    w.service.put("a.txt", "alfa");
    w.down();
    // Written through the plain helper and therefore fresh; the files from w.write below are sent
    // in this same run. A file changed just now may still be in the middle of being written.
    pellara::test::writeFile(w.path("agora.txt"), "recente"); // stamped now
    // Either copy could be the vanished a.txt under a new name. With two candidates for one file,
    // choosing one would be a guess.
    w.write("copia1.txt", "alfa");
    w.write("copia2.txt", "alfa");
    w.remove("a.txt");
    const UploadReport report = w.up();
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(report.sent, 2); // two copies of one vanished file are new files
    const QMap<QString, QByteArray> cloud = w.cloudFiles();
    // Not an error, only postponed: the file is left for a later run.
    EXPECT_FALSE(cloud.contains("agora.txt"));
    // Its disappearance here is not passed on, and no rename took its item, so the cloud keeps
    // a.txt.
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
    // The contents present after both sides have changed; the check at the end wants every one of
    // them still to be found.
    const QSet<QByteArray> before = w.everything();
    w.sync();
    EXPECT_EQ(w.read("a.txt"), "daqui");
    EXPECT_EQ(w.read("a (versão da nuvem).txt"), "de lá");
    EXPECT_EQ(w.read("b (versão da nuvem).txt"), "b de lá");
    // The first sync settled the conflict by making copies; only from then on are a.txt and b.txt
    // plain edits that may replace the cloud's versions.
    w.sync(); // now the local edits go up; the cloud versions stay in the copies and the trash
    w.sync();
    EXPECT_TRUE(w.lost(before).isEmpty()) << str(w.lost(before).join(", "));
    EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    // The copies stay on this side, or each conflict would add another file to the cloud.
    EXPECT_FALSE(w.cloudFiles().contains("a (versão da nuvem).txt"));
}

// A file the cloud removed keeps its local edit here, is reported as kept here and is never
// sent: the cloud's removal stands and nothing of this side is lost.
TEST(SyncBothSides, AnEditOfAFileGoneFromTheCloudStaysHereUnsent)
{
    // Covers both orders, since in one the removal meets a file already edited and in the other
    // the edit comes after the removal was noticed.
    for (const bool editFirst : { false, true }) {
        SCOPED_TRACE(editFirst ? "edited here, then trashed" : "trashed, then edited here");
        SyncWorld w;
        w.service.put("a.txt", "base");
        w.sync();
        if (editFirst)
            w.write("a.txt", "editado aqui");
        w.service.control("POST", "/_control/trash", at("a.txt"));
        w.sync();
        if (!editFirst)
            w.write("a.txt", "editado aqui");
        w.sync();
        // Neither the edit nor the missing item is a reason to send the file as a new one.
        EXPECT_EQ(str(w.up().summary()), "");
        const SyncReport report = w.down();
        EXPECT_EQ(report.outsideCloud, QStringList({ "Arquivos Pessoais/a.txt" })) << str(report.summary());
        EXPECT_EQ(w.read("a.txt"), "editado aqui");
        // everyContent() also covers the trash, so the edit was not even sent for a moment.
        EXPECT_FALSE(w.service.everyContent().contains("editado aqui"));
        EXPECT_TRUE(w.service.everyContent().contains("base"));
        EXPECT_TRUE(w.differences().isEmpty()) << str(w.differences().join(", "));
    }
}

// Edits made here go up as themselves, at their own path, and stay there: no cloud item is
// taken for another, no copy appears, nothing is renamed here, and once settled a sync
// downloads and sends nothing.
TEST(SyncBothSides, EditsHereGoUpAtTheirOwnPath)
{
    using Files = QMap<QString, QByteArray>;
    using Versions = QMap<QString, QList<QByteArray>>;
    const QString longName = QString(230, QLatin1Char('l')) + ".txt"; // 234 bytes: Linux holds 255
    // local is the folder expected once settled. cloud lists the contents under each path, because
    // the cloud may hold several items with one name.
    struct Case {
        const char* name;
        QStringList service;
        std::function<void(SyncWorld&)> seed; // the cloud before the first sync
        std::function<void(SyncWorld&)> edit; // after it; syncs follow until settled
        Files local;
        Versions cloud;
    };
    const QList<Case> cases {
        { "a copy over a synced sibling (cp b.txt a.txt), then edited again", {},
            [](SyncWorld& w) {
                w.service.put("a.txt", "alfa");
                w.service.put("b.txt", "bravo");
            },
            [](SyncWorld& w) {
                // For one sync both paths hold "bravo", so content alone cannot tell the two items
                // apart; the second edit must still reach the item of a.txt and leave b.txt alone.
                w.write("a.txt", "bravo");
                w.sync();
                w.write("a.txt", "alfa de novo");
            },
            { { "a.txt", "alfa de novo" }, { "b.txt", "bravo" } },
            { { "a.txt", { "alfa de novo" } }, { "b.txt", { "bravo" } } } },
        { "a twin of one name from another device, then an edit of the first", {},
            [](SyncWorld& w) { w.service.put("gemeo.txt", "um"); },
            [](SyncWorld& w) {
                // Both items are called gemeo.txt in the cloud, and the newcomer is gemeo (2).txt
                // only here. The edit must replace "um", not "dois", and the local name must not
                // travel up.
                w.service.putNew("gemeo.txt", "dois");
                w.sync();
                w.write("gemeo.txt", "um editado");
            },
            { { "gemeo.txt", "um editado" }, { "gemeo (2).txt", "dois" } },
            { { "gemeo.txt", { "dois", "um editado" } } } },
        { "a service without checksums: an edit here, then one there of the same size",
            { "--checksum-case", "absent" },
            [](SyncWorld& w) {
                w.service.put("a.txt", "alfa");
                w.service.put("b.txt", "bravo");
            },
            [](SyncWorld& w) {
                w.write("a.txt", "alfa editado");
                w.sync();
                w.sync();
                // "bravo" and "beta!" are both five bytes long and there is no checksum, so
                // neither tells the change; it has to be noticed all the same and fetched.
                w.service.put("b.txt", "beta!");
            },
            { { "a.txt", "alfa editado" }, { "b.txt", "beta!" } },
            { { "a.txt", { "alfa editado" } }, { "b.txt", { "beta!" } } } },
        { "names that differ only in case", {}, [](SyncWorld& w) { w.service.put("x.txt", "x"); },
            [](SyncWorld& w) {
                w.write("Caixa.txt", "maiúscula");
                w.write("caixa.txt", "minúscula");
                w.sync();
                // Only the lower-case file is edited; if names were compared without case, the
                // edit could land on the item of Caixa.txt.
                w.write("caixa.txt", "minúscula editada");
            },
            { { "x.txt", "x" }, { "Caixa.txt", "maiúscula" }, { "caixa.txt", "minúscula editada" } },
            { { "x.txt", { "x" } }, { "Caixa.txt", { "maiúscula" } }, { "caixa.txt", { "minúscula editada" } } } },
        { "names other systems cannot hold", {}, [](SyncWorld& w) { w.service.put("x.txt", "x"); },
            [&](SyncWorld& w) {
                // Colon, backslash, outer spaces and great length are fine on Linux, so these
                // names must go up unchanged and not come back under another one.
                w.write("nota:1.txt", "dois pontos");
                w.write("barra\\invertida.txt", "barra");
                w.write(" espaços .txt ", "espaços");
                w.write(longName, "longo");
            },
            { { "x.txt", "x" }, { "nota:1.txt", "dois pontos" }, { "barra\\invertida.txt", "barra" },
                { " espaços .txt ", "espaços" }, { longName, "longo" } },
            { { "x.txt", { "x" } }, { "nota:1.txt", { "dois pontos" } }, { "barra\\invertida.txt", { "barra" } },
                { " espaços .txt ", { "espaços" } }, { longName, { "longo" } } } },
        { "edited here while renamed there", {}, [](SyncWorld& w) { w.service.put("a.txt", "base"); },
            [](SyncWorld& w) {
                w.write("a.txt", "editado aqui");
                // The edit stays at a.txt and goes up as an item of its own, while the renamed
                // item comes down as b.txt with the old content, so neither side's change is
                // dropped.
                w.service.control("POST", "/_control/rename", at("a.txt", "new_name", "b.txt"));
            },
            { { "a.txt", "editado aqui" }, { "b.txt", "base" } },
            { { "a.txt", { "editado aqui" } }, { "b.txt", { "base" } } } },
        { "edited here while moved there", {}, [](SyncWorld& w) { w.service.put("a.txt", "base"); },
            [](SyncWorld& w) {
                w.write("a.txt", "editado aqui");
                // As with the rename: the moved item arrives in Pasta with its old content and the
                // edit remains where it was made.
                w.service.control("POST", "/_control/move", at("a.txt", "to", "Pasta"));
            },
            { { "a.txt", "editado aqui" }, { "Pasta/a.txt", "base" } },
            { { "a.txt", { "editado aqui" } }, { "Pasta/a.txt", { "base" } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so nothing left by one can influence the next.
        SyncWorld w(c.service);
        c.seed(w);
        w.sync();
        c.edit(w);
        std::string log;
        // Three rounds are allowed for settling, since an edit may need one run to be noticed and
        // another to go up; the summaries are kept to explain a failure.
        for (int i = 0; i < 3; ++i)
            log += "\n  " + w.sync().toStdString();
        EXPECT_EQ(w.localFiles(), c.local) << log;
        EXPECT_EQ(w.cloudVersions(), c.cloud) << log;
        // Once settled, neither half may find work; a repeated download or upload here would mean
        // that the state disagrees with one of the sides.
        const SyncReport calm = w.down();
        EXPECT_EQ(calm.downloaded, 0) << str(calm.summary());
        EXPECT_TRUE(calm.conflicts.isEmpty()) << str(calm.summary());
        EXPECT_EQ(str(w.up().summary()), "");
    }
}

// A state file saved by the earlier version (five values an entry, no cloud stamps): the
// first run after the upgrade downloads nothing and makes no copy, with or without checksums.
TEST(SyncDownload, AnUpgradeFromTheOlderStateFileDownloadsNothing)
{
    // Without checksums there is less to recognise a file by, so the older entries must suffice in
    // that case too.
    for (const QStringList& service : { QStringList {}, QStringList { "--checksum-case", "absent" } }) {
        SCOPED_TRACE(service.join(" ").toStdString());
        SyncWorld w(service);
        w.service.put("a.txt", "alfa");
        w.service.put("Notas/b.txt", "bravo");
        w.down();
        // An edit still unsent during the upgrade: it must be reported as an edit, not overwritten
        // and not taken for a conflict.
        w.write("a.txt", "alfa editado");
        // The file as the earlier version wrote it.
        const QString file = w.root + "/.pellara/sync-state.json";
        // Matches the last two whole numbers before a closing bracket, so an entry ending in
        // ",7,1000,2000]" becomes one ending in ",7]". The optional minus also covers -1.
        const QRegularExpression cloudStamp(R"(,(-?\d+),(-?\d+)\])");
        QString older = QString::fromUtf8(pellara::test::readFile(file));
        older.replace(cloudStamp, "]");
        pellara::test::writeFile(file, older.toUtf8());
        // Confirms that the shortened file still loads both entries; if it were rejected, the run
        // below would be testing a lost state instead.
        ASSERT_EQ(SyncState::load(w.root).files.size(), 2);
        // -1 marks a stamp that the file did not have, and it proves that the replacement really
        // took the values out.
        ASSERT_EQ(SyncState::load(w.root).files.begin()->second.cloudModified, -1);

        const SyncReport report = w.down();
        EXPECT_EQ(report.downloaded, 0) << str(report.summary());
        EXPECT_TRUE(report.conflicts.isEmpty()) << str(report.summary());
        EXPECT_EQ(report.localEdits, QStringList({ "Arquivos Pessoais/a.txt" })) << str(report.summary());
        EXPECT_EQ(w.localFiles(), (QMap<QString, QByteArray> { { "a.txt", "alfa editado" }, { "Notas/b.txt", "bravo" } }));
        // The pending edit goes up as an update of a.txt; the single version under each path shows
        // that no second item was created.
        w.sync();
        EXPECT_EQ(w.cloudVersions(),
            (QMap<QString, QList<QByteArray>> { { "a.txt", { "alfa editado" } }, { "Notas/b.txt", { "bravo" } } }));
    }
}

// An upload whose answer is lost is found by looking at the cloud in the same run: the item
// sent becomes the file's, once, and nothing is sent twice or copied here.
TEST(SyncUpload, ALostAnswerIsResolvedByLooking)
{
    for (const bool edit : { true, false }) {
        SCOPED_TRACE(edit ? "an edit" : "a new file");
        SyncWorld w;
        w.service.put("a.txt", "alfa");
        w.sync();
        w.write(edit ? "a.txt" : "n.txt", "enviado uma vez");
        // The connection is dropped on the upload path, so the run cannot tell from the answer
        // whether the item arrived.
        w.service.fault({ { "kind", "drop" }, { "path", "/files/upload" } });
        const UploadReport report = w.up();
        EXPECT_TRUE(report.failures.isEmpty()) << str(report.summary());
        // Counted once and under the right heading: the item found in the cloud is treated as if
        // its answer had come.
        EXPECT_EQ(edit ? report.updated : report.sent, 1) << str(report.summary());
        w.sync();
        const QString sent = edit ? "a.txt" : "n.txt";
        // For an edit the sent file is a.txt itself; for a new file the untouched a.txt is
        // expected beside it.
        QMap<QString, QByteArray> local { { sent, "enviado uma vez" } };
        if (!edit)
            local.insert("a.txt", "alfa");
        EXPECT_EQ(w.localFiles(), local);
        QMap<QString, QList<QByteArray>> cloud;
        // Expects exactly one content per path, so sending the file again as a second item would
        // show up as an extra entry.
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            cloud.insert(it.key(), { it.value() });
        EXPECT_EQ(w.cloudVersions(), cloud);
    }
}

// What the upload half cannot read is named, never skipped without a word.
TEST(SyncUpload, WhatCannotBeReadIsNamed)
{
    // Permissions do not stop root, who could read the locked file. When the test has been run
    // again without privileges, this process has nothing left to do.
    if (pellara::test::rerunUnprivileged())
        return;
    SyncWorld w;
    w.service.put("x.txt", "x");
    w.sync();
    // A readable neighbour, to show that one unreadable file does not keep the others from being
    // sent.
    w.write("legivel.txt", "sobe");
    w.write("trancado.txt", "segredo");
    QFile::setPermissions(w.path("trancado.txt"), {});
    const UploadReport report = w.up();
    // Makes the file readable again, or it would fail in the second upload too.
    QFile::setPermissions(w.path("trancado.txt"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(report.sent, 1) << str(report.summary());
    ASSERT_EQ(report.failures.size(), 1) << str(report.summary());
    // The entry begins with the path relative to the sync root, so the user can tell which file
    // was meant.
    EXPECT_TRUE(report.failures.first().startsWith("Arquivos Pessoais/trancado.txt: ")) << str(report.summary());

    w.write("Trancada/novo.txt", "novo");
    QFile::setPermissions(w.path("Trancada"), {});
    try {
        // A folder that cannot be listed ends the run with an exception, unlike a single file:
        // nothing is known about what it holds, so its files must not be taken for deleted.
        w.up();
        ADD_FAILURE() << "a folder that cannot be listed was skipped";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(str(e.path()), str(w.path("Trancada")));
    }
    // Lets the owner list and enter the folder again; without that, the file inside could not be
    // deleted.
    QFile::setPermissions(w.path("Trancada"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
