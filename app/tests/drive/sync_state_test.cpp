// The state file's exact format, damaged files, folder names, and the local file operations
// (receive with good and bad content, folders in the way, temporary files never left).
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/local_files.h"
#include "drive/sync/sync_state.h"
#include "drive_service_fixture.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using pellara::test::str;

using namespace pellara::drive;
using pellara::test::readFile;
using pellara::test::run;
using pellara::test::writeFile;

namespace {

// Gives the digest as lowercase hex, the form that LocalFiles::hash and receive return and that
// receive takes as the expected checksum.
QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A download made of chunks fixed in advance, so a test decides where the content is split and
// where it ends.
class Chunks : public ByteStream {
public:
    explicit Chunks(QList<QByteArray> chunks)
        : _chunks(std::move(chunks))
    {
    }
    // Takes the chunks off the list as it goes and answers nullopt once it is empty, which is how
    // a stream ends. A Chunks can therefore be read only once, and each receive below needs a new
    // one.
    QCoro::Task<std::optional<QByteArray>> next() override
    {
        if (_chunks.isEmpty())
            co_return std::nullopt;
        co_return _chunks.takeFirst();
    }

private:
    QList<QByteArray> _chunks;
};

// Hidden and system entries are included so that no leftover escapes the check. A folder that does
// not exist also gives an empty list.
QStringList temporaries(const QString& root)
{
    return QDir(root + "/.pellara/tmp").entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(SyncStateFile, SavesTheExactFormatAndLoadsItBack)
{
    QTemporaryDir root;
    SyncState state(root.path());
    state.workspaces.insert("personal", "Arquivos Pessoais");
    state.workspaces.insert("ws_corp_7", "Equipe");
    // The paths go in out of alphabetical order on purpose for the check: the file and the loaded
    // state must both keep the order of insertion.
    state.files.insert("Equipe/z.txt", { "f2", "ws_corp_7", "bb", 10, 1700000000123, 10, 1700000000456 });
    // The last two values are left out here, and are saved as -1, the mark for a cloud size and
    // time that are not known.
    state.files.insert("Arquivos Pessoais/Notas/plano.pdf", { "f1", "personal", "aa", -1, -1 });
    state.files.insert("Arquivos Pessoais/\"aspas\"\n\\.txt", { "f3", "personal", "cc", 1, 2 });
    // Unlike the files, the exclusions are written sorted, by character code: "B/y" comes before
    // "a" because capitals have lower codes.
    state.aiExcluded = { "b/x", "B/y", "a" };
    state.save();

    EXPECT_EQ(readFile(root.path() + "/.pellara/sync-state.json").toStdString(),
        R"({"workspaces":{"personal":"Arquivos Pessoais","ws_corp_7":"Equipe"},)"
        R"("files":{"Equipe/z.txt":["f2","ws_corp_7","bb",10,1700000000123,10,1700000000456],)"
        R"("Arquivos Pessoais/Notas/plano.pdf":["f1","personal","aa",-1,-1,-1,-1],)"
        R"("Arquivos Pessoais/\"aspas\"\u000a\\.txt":["f3","personal","cc",1,2,-1,-1]},)"
        R"("ai_excluded":["B/y","a","b/x"]})");
    // The exclusions are also saved to a file of their own, under "paths", in the same order as in
    // the state file.
    EXPECT_EQ(readFile(root.path() + "/.pellara/ai-excluded.json").toStdString(), R"({"paths":["B/y","a","b/x"]})");
    EXPECT_FALSE(QFile::exists(root.path() + "/.pellara/sync-state.json.tmp"));

    const SyncState loaded = SyncState::load(root.path());
    EXPECT_EQ(loaded.workspaces.keys(), QList<QString>({ "personal", "ws_corp_7" }));
    EXPECT_EQ(loaded.files.keys(),
        QList<QString>({ "Equipe/z.txt", "Arquivos Pessoais/Notas/plano.pdf", "Arquivos Pessoais/\"aspas\"\n\\.txt" }));
    EXPECT_EQ(*loaded.files.find("Equipe/z.txt"),
        (SyncEntry { "f2", "ws_corp_7", "bb", 10, 1700000000123, 10, 1700000000456 }));
    EXPECT_EQ(loaded.aiExcluded, state.aiExcluded);
    // Writing the loaded state again must give the same text, so a load and a save lose nothing,
    // not even the order.
    EXPECT_EQ(loaded.stateJson(), state.stateJson());
}

TEST(SyncStateFile, DamagedFilesLoadToSoundDefaults)
{
    // What the file holds, then what must be left after loading it: the workspace ids in order,
    // and how many files and exclusions.
    struct Case {
        const char* name;
        QByteArray content;
        QList<QString> workspaces;
        qsizetype files;
        qsizetype excluded;
    };
    // Five values in an entry are the earlier format and still valid. The truncated case takes 20
    // bytes off this text, which ends it inside the "ai_excluded" key, so it no longer parses and
    // even its complete workspaces are not used.
    const QByteArray good
        = R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2]},"ai_excluded":["P/a"]})";
    // Loading does not throw on damage; it keeps part of what it read. Of three workspaces with a
    // bad second one only "a" stays, and "ok" stays before a bad exclusion. Entries of five or
    // seven values load, those of four or six do not. A missing "ai_excluded" costs the files as
    // well, though not the workspaces. Unknown keys do no harm.
    const Case cases[] = {
        { "good", good, { "personal" }, 1, 1 },
        { "empty", "", {}, 0, 0 },
        { "not json", "{ nope", {}, 0, 0 },
        { "truncated", good.left(good.size() - 20), {}, 0, 0 },
        { "four values", R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1]},"ai_excluded":[]})",
            { "personal" }, 0, 0 },
        { "six values",
            R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2,3]},"ai_excluded":[]})",
            { "personal" }, 0, 0 },
        { "seven values",
            R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2,3,4]},"ai_excluded":[]})",
            { "personal" }, 1, 0 },
        { "an entry that is an object",
            R"({"workspaces":{"personal":"P"},"files":{"P/a":{"id":"f"}},"ai_excluded":[]})", { "personal" }, 0, 0 },
        { "a workspace that is not a text", R"({"workspaces":{"a":"A","b":2,"c":"C"},"files":{},"ai_excluded":[]})",
            { "a" }, 0, 0 },
        { "size as text",
            R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c","1",2]},"ai_excluded":[]})",
            { "personal" }, 0, 0 },
        { "fractional time",
            R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2.5]},"ai_excluded":[]})",
            { "personal" }, 0, 0 },
        { "no ai_excluded", R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2]}})",
            { "personal" }, 0, 0 },
        { "bad exclusion after good ones", R"({"workspaces":{"w":"W"},"files":{},"ai_excluded":["ok",3]})", { "w" }, 0,
            1 },
        { "a list at the top", "[1,2]", {}, 0, 0 },
        { "future version with more keys",
            R"({"version":9,"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2]},"ai_excluded":[],"more":{}})",
            { "personal" }, 1, 0 },
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        writeFile(root.path() + "/.pellara/sync-state.json", c.content);
        const SyncState state = SyncState::load(root.path());
        EXPECT_EQ(state.workspaces.keys(), c.workspaces) << c.name;
        EXPECT_EQ(state.files.size(), c.files) << c.name;
        EXPECT_EQ(qsizetype(state.aiExcluded.size()), c.excluded) << c.name;
    }
    // A root where nothing was ever saved loads as an empty state, the same as an empty file.
    QTemporaryDir missing;
    EXPECT_TRUE(SyncState::load(missing.path()).files.isEmpty());
}

// A state file of the earlier format (five values an entry) reads whole; a state is written
// only when something in it changed.
TEST(SyncStateFile, AnOlderFileReadsWholeAndIsRewrittenOnlyOnAChange)
{
    QTemporaryDir root;
    const QString file = root.path() + "/.pellara/sync-state.json";
    const QByteArray older = R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2]},"ai_excluded":[]})";
    writeFile(file, older);
    SyncState state = SyncState::load(root.path());
    // This must stop the test, since the next line dereferences the result.
    ASSERT_TRUE(state.files.find("P/a"));
    EXPECT_EQ(*state.files.find("P/a"), (SyncEntry { "f", "personal", "c", 1, 2, -1, -1 }));
    EXPECT_FALSE(state.changed());
    state.files.insert("P/a", { "f", "personal", "c", 1, 2, -1, -1 }); // the same again
    // Removing a path that is not in the set, like inserting an equal entry, must not count as a
    // change. The save that follows then writes nothing, and the file keeps its five values an
    // entry.
    state.aiExcluded.erase("P/nada");
    state.save();
    EXPECT_EQ(readFile(file), older);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/.pellara/ai-excluded.json"));

    // Only the last two values differ from the entry in place, and that is enough to have the
    // state written, now with seven values.
    state.files.insert("P/a", { "f", "personal", "c", 1, 2, 1, 3 });
    EXPECT_TRUE(state.changed());
    state.save();
    EXPECT_EQ(readFile(file).toStdString(),
        R"({"workspaces":{"personal":"P"},"files":{"P/a":["f","personal","c",1,2,1,3]},"ai_excluded":[]})");
    EXPECT_EQ(readFile(root.path() + "/.pellara/ai-excluded.json").toStdString(), R"({"paths":[]})");
    // A successful save clears the mark, so another save without edits would write nothing.
    EXPECT_FALSE(state.changed());
}

TEST(SyncStateFile, FolderNamesAreSafeUniqueAndKept)
{
    QTemporaryDir root;
    // The folders given out are remembered by workspace id, so each call below depends on those
    // before it. The exact name "Arquivos Pessoais" is taken by the first, which makes the third a
    // "(2)", while the lowercase one is free.
    SyncState state(root.path());
    EXPECT_EQ(str(state.folderFor("personal", "Arquivos Pessoais")), "Arquivos Pessoais");
    EXPECT_EQ(str(state.folderFor("ws_corp_1", "arquivos pessoais")), "arquivos pessoais"); // exact names
    EXPECT_EQ(str(state.folderFor("ws_corp_4", "Arquivos Pessoais")), "Arquivos Pessoais (2)");
    // Workspace names go through the same replacements as file names: the slash would otherwise
    // make a folder within a folder, and ".pellara" would be the sync's own folder.
    EXPECT_EQ(str(state.folderFor("ws_corp_2", "Vendas/Sul")), "Vendas_Sul");
    EXPECT_EQ(str(state.folderFor("ws_corp_3", ".pellara")), "_.pellara");
    // This workspace already has a folder, so its new name is ignored. A rename in the cloud
    // leaves the local folder, and the paths recorded under it, where they are.
    EXPECT_EQ(str(state.folderFor("ws_corp_2", "Novo nome")), "Vendas_Sul");
}

TEST(SyncStateFile, AFailedWriteLeavesThePreviousFileWhole)
{
    QTemporaryDir root;
    SyncState state(root.path());
    state.workspaces.insert("personal", "P");
    state.save();
    const QByteArray before = readFile(root.path() + "/.pellara/sync-state.json");
    // A folder where the temporary file must go makes the write fail.
    QDir().mkpath(root.path() + "/.pellara/sync-state.json.tmp/x");
    // The state needs a real change here, because a save with nothing new would not try to write
    // and so could not fail.
    state.workspaces.insert("ws_corp_1", "Q");
    EXPECT_THROW(state.save(), FileSystemError);
    EXPECT_EQ(readFile(root.path() + "/.pellara/sync-state.json"), before);
}

TEST(SyncLocalFiles, HashStampAndEnsureFolder)
{
    QTemporaryDir root;
    LocalFiles local(root.path());
    writeFile(root.path() + "/W/a.txt", "abc");
    QDir().mkpath(root.path() + "/W/pasta");
    // The three answers are the ones decide takes for the local side: a checksum for a file,
    // notAFile for a folder and nullopt where nothing exists.
    EXPECT_EQ(str(run(local.hash("W/a.txt")).value()), str(sha("abc")));
    EXPECT_EQ(str(run(local.hash("W/pasta")).value()), str(notAFile));
    EXPECT_FALSE(run(local.hash("W/nada")).has_value());
    ASSERT_TRUE(local.stamp("W/a.txt").has_value());
    EXPECT_EQ(local.stamp("W/a.txt")->size, 3);
    // The time is in milliseconds since 1970. In seconds it would be about a thousand times
    // smaller and fail this check.
    EXPECT_GT(local.stamp("W/a.txt")->modified, 1600000000000);
    EXPECT_FALSE(local.stamp("W/pasta").has_value());

    local.ensureFolder("W/novo/fundo");
    EXPECT_TRUE(QFileInfo(root.path() + "/W/novo/fundo").isDir());
    writeFile(root.path() + "/A", "arquivo");
    try {
        // The file "A" stands where a parent folder is needed. The error must name "A", the path
        // that is in the way, and not the "A/B" that was asked for.
        local.ensureFolder("A/B");
        FAIL() << "a file in the way must fail";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(str(e.message()), "já existe algo que não é uma pasta");
        EXPECT_EQ(str(e.path()), str(root.path() + "/A"));
    }
}

TEST(SyncLocalFiles, ReceiveChecksContentAndLeavesNoTemporaryFile)
{
    QTemporaryDir root;
    LocalFiles local(root.path());
    const QByteArray content = "conteúdo baixado";
    const auto never = [] { return false; };

    // The content comes in two pieces, so the digest has to be built up over all the chunks and
    // not taken from one.
    Chunks good({ content.left(5), content.mid(5) });
    const Received received = run(local.receive(good, never, sha(content), content.size()));
    EXPECT_EQ(str(received.digest), str(sha(content)));
    EXPECT_EQ(readFile(received.file), content);
    // The name is made of the process id and a counter that starts at 0, which keeps files of
    // different processes and of successive downloads apart.
    EXPECT_TRUE(received.file.endsWith(QStringLiteral("/.pellara/tmp/%1-0.part").arg(::getpid())));
    // After a successful receive the file belongs to the caller, who must place it or discard it.
    // Left here, it would also make the checks for leftovers below fail.
    local.discard(received.file);

    struct Bad {
        const char* name;
        QList<QByteArray> chunks;
        QString checksum;
        qint64 size;
    };
    // The first case has the right size, so only the checksum can reject it. The other two have no
    // checksum, and the size is all there is to compare: the content is 17 bytes, and 16 or 18
    // arrive.
    const Bad cases[] = {
        { "wrong checksum", { content }, sha("outro"), content.size() },
        { "no checksum, one byte short", { content.chopped(1) }, "", content.size() },
        { "no checksum, one byte more", { content + "x" }, "", content.size() },
    };
    for (const Bad& c : cases) {
        Chunks stream(c.chunks);
        try {
            run(local.receive(stream, never, c.checksum, c.size));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(str(e.message()), "o conteúdo baixado não confere com o da nuvem") << c.name;
        }
        EXPECT_TRUE(temporaries(root.path()).isEmpty()) << c.name;
    }
    // Without a checksum, content of exactly the expected size is accepted.
    Chunks exact({ content });
    local.discard(run(local.receive(exact, never, "", content.size())).file);

    // Stopped on the second chunk.
    int asked = 0;
    Chunks stopped({ "a", "b", "c" });
    // The second answer of the callback is true, so the download ends with SyncCancelled, not as
    // an error of content, and the part already written is removed.
    EXPECT_THROW(run(local.receive(
                     stopped, [&] { return ++asked >= 2; }, "", 3)),
        SyncCancelled);
    EXPECT_TRUE(temporaries(root.path()).isEmpty());
    // The counter rises on each receive, failed or not: one good, three bad, one exact and one
    // stopped make 6.
    EXPECT_EQ(local.counter, 6);
}

TEST(SyncLocalFiles, FailedWritesAndPlacementNeverReplace)
{
    QTemporaryDir root;
    LocalFiles local(root.path());
    // The hook is set on the class and not on this object, so it acts on every LocalFiles until it
    // is cleared. It returns an error number to make the operation fail, or 0 to let it go on;
    // here only writes fail.
    LocalFiles::setFaultHook([](FileOp op, const QString&) { return op == FileOp::write ? ENOSPC : 0; });
    Chunks stream({ "abc" });
    try {
        run(local.receive(
            stream, [] { return false; }, "", 3));
        ADD_FAILURE() << "a full disk was not reported";
    } catch (const FileSystemError& e) {
        EXPECT_TRUE(e.osMessage().contains("space")) << str(e.osMessage());
    }
    // Cleared before the placements below, which would otherwise run with the fault still in
    // force, as would later tests.
    LocalFiles::setFaultHook({});
    EXPECT_TRUE(temporaries(root.path()).isEmpty());

    writeFile(root.path() + "/W/x (versão da nuvem).txt", "mine");
    writeFile(root.path() + "/tmp.part", "cloud");
    // The first path is a full one and the second is relative to the root. A taken name gives
    // false and not an exception, and the downloaded file stays where it was, so the caller can
    // try another name, as the next placement does with the same file.
    EXPECT_FALSE(local.placeNew(root.path() + "/tmp.part", "W/x (versão da nuvem).txt"));
    EXPECT_EQ(readFile(root.path() + "/W/x (versão da nuvem).txt"), "mine");
    EXPECT_TRUE(local.placeNew(root.path() + "/tmp.part", "W/y.txt"));
    EXPECT_EQ(readFile(root.path() + "/W/y.txt"), "cloud");

    writeFile(root.path() + "/W/b.txt", "other");
    // Unlike placeNew, move throws when the target exists. Neither file is touched, which is why
    // "W/y.txt" can still be moved afterwards.
    EXPECT_THROW(local.move("W/y.txt", "W/b.txt"), FileSystemError);
    EXPECT_EQ(readFile(root.path() + "/W/b.txt"), "other");
    local.move("W/y.txt", "W/Y.txt"); // case only, nothing there on this file system
    EXPECT_EQ(readFile(root.path() + "/W/Y.txt"), "cloud");
}

TEST(SyncLocalFiles, RemovingTemporariesFollowsNoLink)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    writeFile(outside.path() + "/keep.txt", "keep");
    writeFile(root.path() + "/.pellara/tmp/1-0.part", "x");
    QDir().mkpath(root.path() + "/.pellara/tmp/sub");
    // The link sits one level down, so the removal has to go into real subfolders and yet stop at
    // a link. Following it would delete keep.txt, which lies outside the root.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                  QFile::encodeName(root.path() + "/.pellara/tmp/sub/link").constData()),
        0);
    LocalFiles(root.path()).removeTemporaries();
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/.pellara/tmp"));
    EXPECT_EQ(readFile(outside.path() + "/keep.txt"), "keep");

    // The folder itself a link: only the link goes.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                  QFile::encodeName(root.path() + "/.pellara/tmp").constData()),
        0);
    LocalFiles(root.path()).removeTemporaries();
    // The link itself is asked about, since exists() looks at the target of a link and a dangling
    // one would pass for removed.
    EXPECT_FALSE(QFileInfo(root.path() + "/.pellara/tmp").isSymLink());
    EXPECT_EQ(readFile(outside.path() + "/keep.txt"), "keep");
}
