// The servers section's state against a real sshd: connection tests, list edits, a server's
// files with downloads (also cancelled) and uploads that never overwrite.
#include "core/app_error.h"
#include "files/file_clipboard.h"
#include "qstring_print.h"
#include "remote/server_store.h"
#include "servers/remote_files.h"
#include "servers/servers_state.h"
#include "sshd_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// Full texts as the user sees them, compared exactly with a connection status and with what a
// failed download says. A change of wording in the program must be made here too.
const QString unreachable = "Não consegui chegar ao servidor. Confira o endereço, a porta e se ele está no ar.";
const QString refused = "O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave).";

// Folders get a trailing slash, so one comparison checks names, order and kind: "site/" is a
// folder, "notes.txt" a file.
QStringList names(const RemoteFiles& files)
{
    QStringList out;
    for (const Entry& e : files.model().entries())
        out << (e.isDir ? e.name + "/" : e.name);
    return out;
}

// The last message the state said, once `done` holds.
QString lastSaid(QSignalSpy& said)
{
    // An empty text when nothing was said lets the comparison fail normally, since last() must not
    // be called on an empty list.
    return said.isEmpty() ? QString() : said.last().at(0).toString();
}

// An ASSERT in a helper returns from the helper only: on a timeout the failure is recorded, but
// the calling test goes on with its next line. The same holds for waitIdle.
void waitListed(RemoteFiles& files)
{
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files.loading(); }, 30000));
}

void waitIdle(RemoteFiles& files)
{
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files.transferring(); }, 60000));
}

} // namespace

class ServersStateTest : public SshdFixture {
protected:
    void SetUp() override
    {
        // gtest calls only the overriding SetUp, so the base one has to be called here, before its
        // helpers are used.
        SshdFixture::SetUp();
        folder = makeFolder(QString("estado-%1").arg(++counter));
        // The "dados" folder is not created here, unlike Downloads: the first write of the list
        // makes it.
        storePath = folder + "/dados/servers.json";
        downloads = folder + "/Downloads";
        QDir().mkpath(downloads);
    }
    QString folder, storePath, downloads;
    // Static because gtest builds a new fixture object for each test. It gives successive tests
    // separate folders: estado-1, estado-2 and so on.
    static inline int counter = 0;
};

TEST_F(ServersStateTest, OpenTestsEveryServerAndReportsEachOutcome)
{
    Server good = server();
    Server badKey = serverWithRefusedKey();
    badKey.name = "chave recusada";
    Server closed = server();
    closed.name = "fechada";
    closed.port = freePort();
    ServerStore(storePath).save({ good, badKey, closed });

    ServersState state(storePath, downloads);
    // The return value is only about reading the list. Servers that fail to connect are reported
    // later, one by one, through status().
    EXPECT_EQ(state.open(), std::nullopt);
    ASSERT_EQ(state.servers().size(), 3);
    const ServerId goodId = state.servers()[0].id, badKeyId = state.servers()[1].id, closedId = state.servers()[2].id;
    EXPECT_EQ(state.status(goodId), std::nullopt); // being tested
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return state.status(goodId) && state.status(badKeyId) && state.status(closedId); }, 30000));
    // A status has three forms: no value while the test runs, an empty text when the connection
    // worked, and otherwise the message to show.
    EXPECT_EQ(*state.status(goodId), "");
    EXPECT_EQ(*state.status(badKeyId), refused);
    EXPECT_EQ(*state.status(closedId), unreachable);
}

TEST_F(ServersStateTest, AServerThatConnectsAndNeverAnswersFailsAtTheTimeLimit)
{
    // The connection is taken but nothing is ever written to it, so ssh connects and then waits
    // for a greeting that does not come.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Server hanging = server();
    hanging.port = silent.serverPort();
    ServerStore(storePath).save({ hanging });
    ServersState state(storePath, downloads);
    // Must come before open(), which starts the tests. The limit is in milliseconds, and the
    // message below gives it in seconds: 1000 becomes "1 segundos".
    state.setCheckTimeLimit(1000); // well inside ssh's own 8-second connect limit
    state.open();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state.status(state.servers()[0].id).has_value(); }, 20000));
    EXPECT_EQ(*state.status(state.servers()[0].id),
        "O servidor aceitou a conexão mas não respondeu em 1 segundos. Confira se ele está sobrecarregado.");
}

TEST_F(ServersStateTest, ADamagedFileLeavesAnEmptyListAndAMessage)
{
    // Well-formed JSON with a name of the wrong type, so it is the check of the fields that fails,
    // not the parser.
    writeFile(storePath, "[{\"name\": 3}]");
    ServersState state(storePath, downloads);
    const auto problem = state.open();
    ASSERT_TRUE(problem);
    // Only the start is fixed. What follows the colon depends on the error underneath.
    EXPECT_TRUE(problem->startsWith("Não consegui ler os servidores salvos: ")) << problem->toStdString();
    EXPECT_TRUE(state.servers().isEmpty());
}

TEST_F(ServersStateTest, EditsKeepNamesUniqueAndSaveInPlace)
{
    Server a = server();
    a.name = "a";
    Server b = server();
    b.name = "b";
    ServersState state(storePath, downloads);
    state.open();
    // Without an id, edit() adds a server. With one, it replaces that server where it stands. No
    // value back means it was saved.
    EXPECT_EQ(state.edit(std::nullopt, a), std::nullopt);
    EXPECT_EQ(state.edit(std::nullopt, b), std::nullopt);
    // The bytes before the refused edits, to show further down that a refusal writes nothing.
    const QByteArray saved = readFile(storePath);

    const ServerId aId = state.servers()[0].id, bId = state.servers()[1].id;

    EXPECT_EQ(state.edit(std::nullopt, a), "Já existe um servidor chamado a.");
    Server renamed = b;
    renamed.name = "a";
    EXPECT_EQ(state.edit(bId, renamed), "Já existe um servidor chamado a.");
    EXPECT_EQ(readFile(storePath), saved);

    Server moved = a;
    moved.port = 2222; // same name: allowed, replaced in place
    EXPECT_EQ(state.edit(aId, moved), std::nullopt);
    ASSERT_EQ(ServerStore(storePath).load(), (QList<Server> { moved, b }));
    // Editing keeps the id, so whatever refers to the server by id still finds it.
    EXPECT_EQ(state.servers()[0].id, aId);

    EXPECT_EQ(state.remove(aId), std::nullopt);
    EXPECT_EQ(ServerStore(storePath).load(), QList<Server> { b });
    // A removed id has no status left. This looks the same as a test in progress, so status()
    // alone does not tell whether a server exists.
    EXPECT_EQ(state.status(aId), std::nullopt);
}

// A hand-edited file may hold two servers of one name: each keeps its own status, files view,
// edit and removal.
TEST_F(ServersStateTest, TwoServersOfOneNameStayApart)
{
    Server reachable = server();
    reachable.name = "dup";
    const Server closed { "dup", "localhost", reachable.user, freePort(), "" };
    // Written by hand because edit() refuses a second server of the same name. The first arg()
    // fills both %1 markers with the user. The second entry has no key, which loads as the empty
    // key of `closed`.
    writeFile(storePath,
        QString(R"([{"name":"dup","host":"127.0.0.1","user":"%1","port":%2,"key":"%3"},)"
                R"( {"name":"dup","host":"localhost","user":"%1","port":%4}])")
            .arg(reachable.user)
            .arg(reachable.port)
            .arg(reachable.key)
            .arg(closed.port)
            .toUtf8());
    ServersState state(storePath, downloads);
    EXPECT_EQ(state.open(), std::nullopt);
    ASSERT_EQ(state.servers().size(), 2);
    const ServerId first = state.servers()[0].id, second = state.servers()[1].id;
    // The ids differ although the names are equal, so a name is not enough to identify a server.
    EXPECT_NE(first, second);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state.status(first) && state.status(second); }, 30000));
    EXPECT_EQ(*state.status(first), "");
    EXPECT_EQ(*state.status(second), unreachable);

    state.select(second);
    ASSERT_TRUE(state.selected());
    // Compares the whole record, since the name alone would not show which of the two was opened.
    EXPECT_EQ(state.selected()->server(), closed);
    state.select(first);
    ASSERT_TRUE(state.selected());
    EXPECT_EQ(state.selected()->server(), reachable);
    state.deselect();

    // The shared name stays allowed for the two; a new server may not take it.
    EXPECT_EQ(state.edit(std::nullopt, closed), "Já existe um servidor chamado dup.");
    Server moved = closed;
    moved.port = freePort();
    EXPECT_EQ(state.edit(second, moved), std::nullopt);
    EXPECT_EQ(ServerStore(storePath).load(), (QList<Server> { reachable, moved }));
    EXPECT_EQ(state.status(first), ""); // only the edited one is tested again
    // The edit cleared the old result and started a new test. Nothing in between runs the event
    // loop, so that test cannot have reported yet.
    EXPECT_EQ(state.status(second), std::nullopt);

    EXPECT_EQ(state.remove(first), std::nullopt);
    EXPECT_EQ(ServerStore(storePath).load(), QList<Server> { moved });
    ASSERT_EQ(state.servers().size(), 1);
    // The second server moves from position 1 to 0 and keeps its id: an id is not a position in
    // the list.
    EXPECT_EQ(state.servers()[0].id, second);
    // The test started by the edit above still reports, although the other server was removed in
    // the meantime.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state.status(second).has_value(); }, 30000));
    EXPECT_EQ(*state.status(second), unreachable);
    // Read again as it was (the page shown anew), a server keeps its identity.
    state.open();
    ASSERT_EQ(state.servers().size(), 1);
    EXPECT_EQ(state.servers()[0].id, second);
}

TEST_F(ServersStateTest, ListsFoldersFirstWithAwkwardNamesAndWalksUp)
{
    const QString remote = makeFolder("lista/raiz");
    QDir().mkpath(remote + "/zeta");
    QDir().mkpath(remote + "/Alfa");
    writeFile(remote + "/beta.txt", "b");
    writeFile(remote + "/Aspas 'e' \"x\".txt", "q");
    // A line break is legal in a file name. A listing split by lines would turn this one file into
    // two entries.
    writeFile(remote + "/linha\nnova", "lf");

    ServerStore(storePath).save({ server() });
    ServersState state(storePath, downloads);
    state.open();
    state.select(state.servers()[0].id);
    RemoteFiles* files = state.selected();
    ASSERT_TRUE(files);
    waitListed(*files);
    files->go(remote);
    waitListed(*files);
    EXPECT_EQ(files->error(), std::nullopt);
    EXPECT_EQ(names(*files), QStringList({ "Alfa/", "zeta/", "Aspas 'e' \"x\".txt", "beta.txt", "linha\nnova" }));
    // Entries keep the real name, which is needed to ask the server for the file. Only the
    // displayed text swaps the line break for "?", so a row stays on one line.
    EXPECT_EQ(files->model().data(files->model().index(4)).toString(), "linha?nova");

    files->open(0);
    waitListed(*files);
    EXPECT_EQ(files->folder(), remote + "/Alfa");
    files->up();
    waitListed(*files);
    EXPECT_EQ(files->folder(), remote);

    files->go(remote + "/nada");
    waitListed(*files);
    EXPECT_EQ(files->error(), "Não consegui abrir essa pasta.");
    // After a failed listing there is no folder on show that could receive files.
    EXPECT_FALSE(files->canPaste());
}

// A server's files open in its login folder; the path field takes "~", relative paths and
// ".."; the folder last listed on a server is where it opens again while the app runs.
TEST_F(ServersStateTest, OpensInTheLoginFolderTakesTypedPathsAndRemembersTheLast)
{
    const QString remote = makeFolder("digitado/raiz");
    QDir().mkpath(remote + "/Alfa");
    // sshd gives the session the account's own home, whatever HOME the suite has here.
    const QString login = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_dir);
    ServerStore(storePath).save({ server() });
    ServersState state(storePath, downloads);
    state.open();
    state.select(state.servers()[0].id);
    RemoteFiles* files = state.selected();
    ASSERT_TRUE(files);
    waitListed(*files);
    EXPECT_EQ(files->error(), std::nullopt);
    EXPECT_EQ(files->folder(), login);
    EXPECT_EQ(files->home(), login);

    // The steps build on one another, as relative paths start from the folder the previous step
    // reached: "Alfa" goes down from the root folder, ".." comes back, and "./Alfa/" loses its dot
    // and final slash. The last step leaves the view in Alfa, which the checks below rely on.
    const struct {
        QString typed;
        QString folder;
    } steps[] = { { remote, remote }, { "Alfa", remote + "/Alfa" }, { "..", remote }, { "./Alfa/", remote + "/Alfa" },
        { "~", login }, { remote + "/Alfa", remote + "/Alfa" } };
    for (const auto& step : steps) {
        files->goTyped(step.typed);
        waitListed(*files);
        EXPECT_EQ(files->folder(), step.folder) << step.typed.toStdString();
        EXPECT_EQ(files->error(), std::nullopt) << step.typed.toStdString();
    }

    // Back to the cards and in again: a new view, in the last folder.
    state.deselect();
    state.select(state.servers()[0].id);
    ASSERT_TRUE(state.selected());
    // Checked before the listing ends: the new view starts at the remembered folder, not at the
    // login folder.
    EXPECT_EQ(state.selected()->folder(), remote + "/Alfa");
    waitListed(*state.selected());
    EXPECT_EQ(state.lastFolder(state.servers()[0].id), remote + "/Alfa");
    // A folder that failed to list is not remembered.
    state.selected()->go(remote + "/nada");
    waitListed(*state.selected());
    EXPECT_EQ(state.lastFolder(state.servers()[0].id), remote + "/Alfa");
}

TEST_F(ServersStateTest, AFolderOf50000EntriesListsWhole)
{
    const QString remote = makeFolder("lista/grande");
    for (int i = 0; i < 50000; ++i) {
        // Names are made in descending order, so i = 0 gives item-49999, and a listing left in
        // creation order is likely to show up as wrong. Padding to five digits makes text order
        // equal number order.
        const QByteArray path = QFile::encodeName(remote + QString("/item-%1").arg(49999 - i, 5, 10, QChar('0')));
        // Makes 50 folders: i = 0 gives item-49999, i = 1000 gives item-48999, and so on down to i
        // = 49000, item-00999. Sorted first, they fill rows 0 to 49 and the files begin at row 50.
        if (i % 1000 == 0)
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
        else
            ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
    }
    RemoteFiles files(server(), downloads);
    files.go(remote);
    waitListed(files);
    EXPECT_EQ(files.error(), std::nullopt);
    // An ASSERT because the fixed rows read below need the full list.
    ASSERT_EQ(files.model().size(), 50000);
    // The view gets all rows at once, not in batches fetched while scrolling.
    EXPECT_EQ(files.model().rowCount(), 50000);
    EXPECT_EQ(files.model().at(0).name, "item-00999"); // folders first
    EXPECT_TRUE(files.model().at(49).isDir);
    EXPECT_EQ(files.model().at(50).name, "item-00000");
    EXPECT_EQ(files.model().at(49999).name, "item-49998"); // item-49999 is a folder
}

TEST_F(ServersStateTest, ANewListingCancelsTheOneInProgress)
{
    const QString remote = makeFolder("lista/segunda");
    writeFile(remote + "/so-esta", "x");
    RemoteFiles files(server(), downloads);
    // Counted first because other ssh processes may already be running.
    const qsizetype before = sshPids().size();
    files.go("/usr/lib");
    // Waits for the first listing's process to exist. Otherwise the second go() might have nothing
    // to stop and the test would prove nothing.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return sshPids().size() > before; }, 10000));
    const qint64 first = sshPids().last();
    files.go(remote);
    // Signal 0 sends nothing and only asks whether the process exists. It has to be gone as soon
    // as go() returns, and reaped as well, since a zombie would still answer.
    EXPECT_NE(::kill(pid_t(first), 0), 0);
    waitListed(files);
    EXPECT_EQ(names(files), QStringList { "so-esta" });
}

// Leaving the files view lets a listing in progress finish rather than killing it; its result
// is discarded with the view.
TEST_F(ServersStateTest, ALeftListingFinishesAndIsDiscarded)
{
    ServerStore(storePath).save({ server() });
    ServersState state(storePath, downloads);
    state.open();
    state.select(state.servers()[0].id);
    RemoteFiles* files = state.selected();
    ASSERT_TRUE(files);
    waitListed(*files);
    // The login folder, listed when the view opened. It has to outlast the listing of /usr/lib
    // that is left midway.
    const QString remembered = state.lastFolder(state.servers()[0].id);
    ASSERT_FALSE(remembered.isEmpty());
    files->go("/usr/lib");
    // Set up after go() with no event loop run in between, so it counts this listing and not the
    // earlier one. The spy keeps its count after the view is deleted.
    QSignalSpy listed(files, &RemoteFiles::listed);
    QPointer<RemoteFiles> view(files);
    state.deselect();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !view; }, 30000)); // dropped once idle
    EXPECT_EQ(listed.count(), 1); // it ran to its end
    // The listing reached its end, but nobody was looking at it any more, so its folder does not
    // become the one to reopen.
    EXPECT_EQ(state.lastFolder(state.servers()[0].id), remembered);
}

TEST_F(ServersStateTest, DownloadsLandUnderFreshNames)
{
    const QString remote = makeFolder("baixar/remoto");
    writeFile(remote + "/notes.txt", "n");
    writeFile(remote + "/site/index.html", "i");
    RemoteFiles files(server(), downloads);
    QSignalSpy said(&files, &RemoteFiles::said);
    files.go(remote);
    waitListed(files);
    ASSERT_EQ(names(files), QStringList({ "site/", "notes.txt" }));

    // The same file twice: the second download must not touch the first and gets the suffix " 2".
    for (int i = 0; i < 2; ++i) {
        files.download(files.model().at(1));
        // True as soon as download() returns, before the event loop runs, so waitIdle cannot end
        // before the copy has begun.
        EXPECT_TRUE(files.transferring());
        EXPECT_EQ(*files.transferText(), "Baixando notes.txt…");
        waitIdle(files);
    }
    files.download(files.model().at(0));
    waitIdle(files);
    // The target is a new folder named after the server and the entry, "teste - site", and the
    // entry keeps its own name inside it, which gives "teste - site/site".
    EXPECT_EQ(lastSaid(said), "Baixado em " + downloads + "/teste - site");
    EXPECT_EQ(readFile(downloads + "/teste - notes.txt/notes.txt"), "n");
    EXPECT_EQ(readFile(downloads + "/teste - notes.txt 2/notes.txt"), "n");
    EXPECT_EQ(readFile(downloads + "/teste - site/site/index.html"), "i");
    // The exact list, hidden entries included, shows that no partial or temporary folder stays
    // behind.
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "teste - notes.txt", "teste - notes.txt 2", "teste - site" }));
    // A slash in the server's name would mean a subfolder, so it becomes a dash: "a/b" with "x"
    // gives "a-b - x".
    EXPECT_EQ(RemoteFiles::downloadTarget(downloads, "a/b", "x"), downloads + "/a-b - x");
}

TEST_F(ServersStateTest, ACancelledDownloadLeavesNothingBehind)
{
    const QString remote = makeFolder("baixar/grande");
    {
        QFile big(remote + "/grande");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // A length without content, so the 8 GiB take almost no disk where sparse files are
        // supported, and the copy cannot end before it is cancelled.
        ASSERT_TRUE(big.resize(qint64(8) << 30));
    }
    RemoteFiles files(server(), downloads);
    QSignalSpy said(&files, &RemoteFiles::said);
    files.go(remote);
    waitListed(files);
    files.download(files.model().at(0));
    // Cancels only once bytes have arrived, so there is a partial copy to clean up.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return files.transferBytes() > 0; }, 20000));
    // The total is the length of the file, not the disk space it occupies.
    EXPECT_EQ(files.transferTotal(), qint64(8) << 30);
    files.cancelTransfer();
    waitIdle(files);
    EXPECT_EQ(lastSaid(said), "Download cancelado. Nada ficou em Downloads.");
    EXPECT_TRUE(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ServersStateTest, AFailedDownloadSaysWhyAndLeavesNothing)
{
    const QString remote = makeFolder("baixar/falha");
    writeFile(remote + "/a", "a");
    RemoteFiles files(serverWithRefusedKey(), downloads);
    QSignalSpy said(&files, &RemoteFiles::said);
    // Built by hand because with a refused key no listing could supply the entry.
    files.download(Entry { "a", false, 1, std::nullopt });
    waitIdle(files);
    EXPECT_EQ(lastSaid(said), refused);
    EXPECT_TRUE(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // A name whose bytes were not UTF-8 cannot be asked for by name.
    RemoteFiles other(server(), downloads);
    QSignalSpy otherSaid(&other, &RemoteFiles::said);
    // U+FFFD takes the place of bytes that could not be decoded. The original bytes are lost, so
    // no path on the server can be rebuilt from this name, and the message says so.
    other.download(Entry { "bytes-\uFFFD", false, 1, std::nullopt });
    waitIdle(other);
    EXPECT_TRUE(lastSaid(otherSaid).startsWith("O nome de “bytes-\uFFFD” não é um texto válido"))
        << lastSaid(otherSaid).toStdString();
}

TEST_F(ServersStateTest, PasteSendsInOrderAndStopsAtAnExistingName)
{
    const QString local = makeFolder("colar/local");
    writeFile(local + "/um.txt", "novo 1");
    writeFile(local + "/dois.txt", "novo 2");
    writeFile(local + "/tres.txt", "novo 3");
    const QString remote = makeFolder("colar/remoto");
    // Only the middle one of the three names exists already, so the test sees what happens before,
    // at and after the clash.
    writeFile(remote + "/dois.txt", "antigo");

    RemoteFiles files(server(), downloads);
    QSignalSpy said(&files, &RemoteFiles::said);
    files.go(remote);
    waitListed(files);
    files.paste({ local + "/um.txt", local + "/dois.txt", local + "/tres.txt" }, remote);
    EXPECT_EQ(*files.transferText(), "Enviando um.txt…");
    // One transfer at a time: pasting is off until this one ends.
    EXPECT_FALSE(files.canPaste());
    waitIdle(files);
    EXPECT_EQ(lastSaid(said), "Já existe “dois.txt” nessa pasta do servidor. Não enviei, para não passar por cima.");
    // What was sent before the clash stays on the server. The paste stops there and undoes
    // nothing.
    EXPECT_EQ(readFile(remote + "/um.txt"), "novo 1");
    EXPECT_EQ(readFile(remote + "/dois.txt"), "antigo");
    EXPECT_FALSE(QFile::exists(remote + "/tres.txt"));
    // The destination is listed again.
    waitListed(files);
    // Shows um.txt, which the listing made before the paste could not contain.
    EXPECT_EQ(names(files), QStringList({ "dois.txt", "um.txt" }));

    // A paste that stopped does not block the next one.
    files.paste({ local + "/tres.txt" }, remote);
    waitIdle(files);
    EXPECT_EQ(lastSaid(said), "Enviado.");
}

TEST_F(ServersStateTest, ACopyOutlivesLeavingTheFilesView)
{
    const QString remote = makeFolder("ficar/remoto");
    {
        QFile big(remote + "/grande");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Large enough that the copy is still running when the view is left, small enough to
        // finish within the wait.
        ASSERT_TRUE(big.resize(qint64(64) << 20));
    }
    ServerStore(storePath).save({ server() });
    ServersState state(storePath, downloads);
    // Listens to the state and not to the view: the state passes on the message of a view that is
    // no longer selected.
    QSignalSpy said(&state, &ServersState::said);
    state.open();
    state.select(state.servers()[0].id);
    RemoteFiles* files = state.selected();
    files->go(remote);
    waitListed(*files);
    files->download(files->model().at(0));
    // Becomes null when the view is deleted, so the test can tell a view that is kept from one
    // that is dropped.
    QPointer<RemoteFiles> running(files);
    state.deselect();
    EXPECT_EQ(state.selected(), nullptr);
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->transferring());
    // Coming back to the same server shows the copy still running.
    state.select(state.servers()[0].id);
    // The very same object, not a second view of the server: a new one would know nothing of the
    // running copy.
    EXPECT_EQ(state.selected(), running.data());
    state.deselect();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !said.isEmpty(); }, 60000));
    EXPECT_EQ(lastSaid(said), "Baixado em " + downloads + "/teste - grande");
    EXPECT_EQ(QFileInfo(downloads + "/teste - grande/grande").size(), qint64(64) << 20);
    // With the copy done and nothing selected, there is no reason left to keep the view.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !running; }, 5000)); // an idle view is dropped
}
