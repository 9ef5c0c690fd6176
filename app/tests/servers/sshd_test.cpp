// Listing, measuring, download and upload through a real sshd on loopback.
#include "core/app_error.h"
#include "platform/ssh.h"
#include "qstring_print.h"
#include "remote/listing.h"
#include "servers/transfer.h"
#include "sshd_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellara;
using namespace pellara::test;

namespace {

const QString unreachable = "Não consegui chegar ao servidor. Confira o endereço, a porta e se ele está no ar.";

// Reduces an outcome to one text to compare: the AppError's message, or a marker in angle brackets
// for a cancelled future or for success. Exceptions of other types pass through and fail the test.
QString failure(QFuture<void> future)
{
    try {
        await(future, 30000);
    } catch (const AppError& error) {
        return error.message();
    }
    return future.isCanceled() ? "<cancelada>" : "<sem erro>";
}

// Chosen for futures that carry a value, which is dropped. Cancellation has no marker of its own
// here, so tests that compare it need the void overload.
template <typename T> QString failure(QFuture<T> future)
{
    try {
        await(future, 30000);
    } catch (const AppError& error) {
        return error.message();
    }
    return "<sem erro>";
}

QByteArray linkText(const QString& path)
{
    char buffer[4096];
    // readlink gives the stored text without following the link, so a relative target stays
    // relative and two copies can be compared. It adds no terminating zero, hence the explicit
    // length. A failure gives an empty array.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// Every path under `folder` with its kind and content, links as their target.
QStringList tree(const QString& folder)
{
    QStringList out;
    // Hidden brings in dot files, and System brings in dangling links, which Qt otherwise leaves
    // out.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The 1 skips the slash: for folder /a/b, the path /a/b/c/d gives c/d. The folder must
        // therefore come without a trailing slash.
        const QString rel = path.mid(folder.size() + 1);
        // Links must be tested first, because isDir() follows them and would report a link to a
        // folder as a folder.
        if (info.isSymLink())
            out << rel + " -> " + QString::fromUtf8(linkText(path));
        else if (info.isDir())
            out << rel + "/";
        else
            out << rel + " = " + QString::fromUtf8(readFile(path));
    }
    // The iterator promises no order, so two equal trees compare equal only after sorting.
    out.sort();
    return out;
}

// Raw byte names (not UTF-8) cannot go through QString: made with the system calls.
void makeRawFile(const QByteArray& path, const QByteArray& content)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // A failed ASSERT returns from this helper alone, and the calling test goes on. These macros
    // also need the function to return void.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// A tree with awkward names: spaces, quotes, a line feed, a backslash and bytes that are not UTF-8.
void makeAwkwardTree(const QString& root)
{
    QDir().mkpath(root + "/sub pasta");
    writeFile(root + "/it's \"quoted\".txt", "aspas");
    writeFile(root + "/linha\nnova", "lf");
    writeFile(root + "/sub pasta/back\\slash", "bs");
    writeFile(root + "/.oculto", "h");
    // The target is relative and missing, so a copy matches only if it keeps the link itself and
    // does not follow it.
    QFile::link("alvo-ausente", root + "/quebrado");
    makeRawFile(QFile::encodeName(root) + "/bytes-\xff\xfe", "raw");
}

// Looks for the undecodable name by its raw bytes, since names in tree() pass through QString and
// cannot show whether the bytes survived a copy. The single item is lstat's result: 0 when the
// file is there, -1 when it is not.
QList<qint64> rawTreeCheck(const QString& root)
{
    struct stat st;
    return { ::lstat((QFile::encodeName(root) + "/bytes-\xff\xfe").constData(), &st) };
}

} // namespace

class Sshd : public SshdFixture { };

TEST_F(Sshd, ListsAFolderWithAwkwardNames)
{
    const QString folder = makeFolder("listar/pasta 'x' \"y\"");
    makeAwkwardTree(folder);
    // This name only begins like the parent entry. Dropping whatever starts with two dots would
    // lose it.
    QDir().mkpath(folder + "/..dois");
    QFile::link(folder + "/sub pasta", folder + "/link-para-pasta");

    QMap<QString, Entry> byName;
    for (const QString& record : await(Ssh::collect(listScript(folder), server().target()))) {
        if (auto entry = parseEntry(record))
            byName.insert(entry->name, *entry);
    }
    // QMap returns its keys sorted, so the order in which the server lists the items does not
    // matter. Each undecodable byte appears as one U+FFFD.
    EXPECT_EQ(byName.keys(),
        QStringList({ "..dois", ".oculto", "bytes-\uFFFD\uFFFD", "it's \"quoted\".txt", "linha\nnova",
            "link-para-pasta", "quebrado", "sub pasta" }));
    EXPECT_TRUE(byName["sub pasta"].isDir);
    EXPECT_TRUE(byName["..dois"].isDir);
    // The entry describes the link and not what it points to, so a link to a folder does not count
    // as one.
    EXPECT_FALSE(byName["link-para-pasta"].isDir);
    // The sizes are the bytes written by makeAwkwardTree: "lf" has 2 and "aspas" has 5.
    EXPECT_EQ(byName["linha\nnova"].size, 2);
    EXPECT_EQ(byName["it's \"quoted\".txt"].size, 5);
    EXPECT_TRUE(byName["linha\nnova"].modified.has_value());

    EXPECT_EQ(failure(Ssh::collect(listScript(folder + "/nada"), server().target())), "Não consegui abrir essa pasta.");
}

TEST_F(Sshd, MalformedAndTruncatedOutputIsSkippedRecordByRecord)
{
    // Of five records, the one without fields, the one with a negative number and the one named ..
    // are dropped, while their neighbours survive. The last has no NUL after it and is still read.
    // Each \0 is followed by a letter, because printf would take an octal digit as part of the
    // escape.
    const QString script = "printf 'f 1 1700000000 ok\\0lixo\\0f -1 0 negativo\\0d 2 0 ..\\0f 3 0 cortado'\n";
    QStringList names;
    for (const QString& record : await(Ssh::collect(script, server().target()))) {
        if (auto entry = parseEntry(record))
            names << entry->name;
    }
    EXPECT_EQ(names, QStringList({ "ok", "cortado" }));
}

TEST_F(Sshd, DestroyingARunningTransferKillsIt)
{
    const QString remote = makeFolder("destruir");
    {
        QFile big(remote + "/grande");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // resize() sets the length without writing data, so 8 GiB appear at once and the copy is
        // still running when it is interrupted. The cast comes before the shift because 8 << 30
        // does not fit in an int.
        ASSERT_TRUE(big.resize(qint64(8) << 30));
    }
    const QString local = makeFolder("destruir-local");
    QFuture<void> future;
    {
        // The block ends the transfer's life in mid-copy while the future outlives it. No events
        // are processed afterwards, so the destructor itself must finish and cancel the future and
        // reap ssh.
        Transfer transfer;
        future = transfer.download(server(), remote, "grande", local);
        ASSERT_TRUE(pellara::test::waitUntil([&] { return transfer.bytesCopied() > 0; }, 20000));
    }
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_NE(::kill(pid_t(sshPids().last()), 0), 0);
}

TEST_F(Sshd, MeasuresSizesAndStats)
{
    const QString folder = makeFolder("medir");
    writeFile(folder + "/grande", QByteArray(512 * 1024, 'x'));
    writeFile(folder + "/p q/f", QByteArray(64 * 1024, 'y'));
    QMap<QString, Entry> byName;
    for (const QString& record : await(Ssh::collect(sizeScript(folder), server().target()))) {
        if (auto entry = parseEntry(record, 1024))
            byName.insert(entry->name, *entry);
    }
    ASSERT_EQ(byName.keys(), QStringList({ "grande", "p q" }));
    // A lower bound only, since a measured size can exceed the content, for instance by counting
    // the folder itself.
    EXPECT_GE(byName["grande"].size, 512 * 1024);
    EXPECT_GE(byName["p q"].size, 64 * 1024);

    // The output arrives cut into records, and parseStats takes one text, so they are joined with
    // nothing between them.
    const Stats stats = parseStats(await(Ssh::collect(statsScript(), server().target())).join(QString()));
    ASSERT_TRUE(stats.disk && stats.ram);
    EXPECT_GT(stats.disk->total, 0);
    EXPECT_GT(stats.ram->total, 0);
}

TEST_F(Sshd, ConnectionFailuresBecomeMessages)
{
    // A real key that this server does not hold. Stored under the server's address, it makes ssh
    // report a changed identity and not an unknown one. The old files are removed first because
    // ssh-keygen asks before it overwrites a key.
    const QByteArray otherHostKey = [] {
        const QString path = root() + "/outra_chave";
        QFile::remove(path);
        QFile::remove(path + ".pub");
        run("/usr/bin/ssh-keygen", { "-q", "-t", "ed25519", "-N", "", "-f", path });
        return readFile(path + ".pub").trimmed();
    }();
    Server closed = server();
    // Nothing should be listening on a port just found free, so the connection is refused.
    closed.port = freePort();

    struct Case {
        const char* what;
        Server server;
        // No value keeps the known hosts as SetUp() leaves them, while an empty one stands for a
        // file that knows no host.
        std::optional<QByteArray> knownHosts;
        QString message;
    };
    // known_hosts writes a host on a port other than 22 as [host]:port. Without the brackets and
    // port the entry would not match, and the second row would end like the first.
    const Case cases[] = {
        { "unknown host key", server(), QByteArray(),
            R"(Este computador ainda não confirmou a identidade deste servidor. Abra o Terminal dele uma vez e responda "yes".)" },
        { "changed host key", server(), "[127.0.0.1]:" + QByteArray::number(port()) + " " + otherHostKey + "\n",
            "A identidade deste servidor mudou desde a última conexão. Não conectei. Confira se ele foi "
            "reinstalado." },
        { "refused key", serverWithRefusedKey(), std::nullopt,
            "O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave)." },
        { "closed port", closed, std::nullopt, unreachable },
    };
    for (const Case& c : cases) {
        // gtest runs SetUp() once per test, not per row, so it is repeated here to undo the known
        // hosts that the previous row wrote.
        SetUp();
        if (c.knownHosts)
            writeKnownHosts(*c.knownHosts);
        EXPECT_EQ(failure(Ssh::collect(statsScript(), c.server.target())), c.message) << c.what;
        // The upload must report the same text as the script, so both paths have to translate
        // ssh's errors alike. It must also leave the destination empty.
        EXPECT_EQ(failure(Transfer().upload(c.server, root() + "/client_key.pub", makeFolder("recusado"))), c.message)
            << c.what;
        EXPECT_TRUE(QDir(root() + "/recusado").isEmpty()) << c.what;
    }
}

TEST_F(Sshd, HangingServerHitsTheConnectTimeout)
{
    // Accepts the connection and never speaks: ssh gives up after its 8-second limit.
    QTcpServer silent;
    // Port 0 lets the system choose a free one. The TCP connection succeeds here, so what runs out
    // is the wait for the server's banner, which ConnectTimeout covers too.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Server hanging = server();
    hanging.port = silent.serverPort();
    EXPECT_EQ(failure(Ssh::collect(statsScript(), hanging.target())), unreachable);
}

TEST_F(Sshd, DownloadsAFolderWithAwkwardNamesAndAFile)
{
    const QString remote = makeFolder("remoto/origem 'a'");
    makeAwkwardTree(remote + "/site");
    writeFile(remote + "/it's.txt", "arquivo");

    const QString local = makeFolder("local/destino b");
    Transfer transfer;
    // Connected before the download starts, so that no early signal is missed.
    QSignalSpy progress(&transfer, &Transfer::progress);
    await(transfer.download(server(), remote, "site", local), 30000);
    EXPECT_EQ(tree(local + "/site"), tree(remote + "/site"));
    EXPECT_EQ(rawTreeCheck(local + "/site"), QList<qint64> { 0 });
    ASSERT_GE(progress.count(), 1);
    EXPECT_GT(progress.last().at(0).toLongLong(), 0);
    // The last signal must carry the final count, or a display fed by the signals would stop short
    // of the total.
    EXPECT_EQ(transfer.bytesCopied(), progress.last().at(0).toLongLong());

    await(Transfer().download(server(), remote, "it's.txt", local), 30000);
    EXPECT_EQ(readFile(local + "/it's.txt"), "arquivo");
}

TEST_F(Sshd, DownloadRefusesAnExistingLocalItemAndBadNames)
{
    const QString remote = makeFolder("remoto2");
    writeFile(remote + "/notas.txt", "novo");
    const QString local = makeFolder("local2");
    writeFile(local + "/notas.txt", "antigo");
    EXPECT_EQ(failure(Transfer().download(server(), remote, "notas.txt", local)),
        "Já existe “notas.txt” nessa pasta deste computador. Não baixei, para não passar por cima.");
    EXPECT_EQ(readFile(local + "/notas.txt"), "antigo");

    // A dangling link also counts: nothing is written through it.
    QFile::remove(local + "/notas.txt");
    QFile::link(root() + "/fora-do-destino", local + "/notas.txt");
    // An existence check that follows links would call this name free, so the link itself has to
    // be noticed.
    EXPECT_NE(failure(Transfer().download(server(), remote, "notas.txt", local)), "<sem erro>");
    EXPECT_FALSE(QFile::exists(root() + "/fora-do-destino"));

    // A name must be a single item inside the folder: the dots name folders themselves, a slash
    // leads into another one, and an empty name would mean the folder itself.
    for (const QString& name : { QString(".."), QString("."), QString("a/b"), QString() })
        EXPECT_NE(failure(Transfer().download(server(), remote, name, local)), "<sem erro>") << name.toStdString();
    EXPECT_EQ(failure(Transfer().download(server(), remote, "nada", local)).contains("nada"), true);
}

TEST_F(Sshd, DownloadStripsSetIdBits)
{
    const QString remote = makeFolder("remoto-suid");
    writeFile(remote + "/programa", "#!/bin/sh\n", 06755);
    // Set after the content is written, because writing to a file can clear these bits. 06755 is
    // set-user-ID (04000) and set-group-ID (02000) on top of 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(remote + "/programa").constData(), 06755), 0);
    const QString local = makeFolder("local-suid");
    await(Transfer().download(server(), remote, "programa", local), 30000);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(local + "/programa").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(Sshd, HostileTarStreamsWriteNothingOutsideTheTarget)
{
    // The hostile key's forced command answers every download with hostile.tar, whatever
    // was asked. Each stream is made with GNU tar's own name rewriting.
    const QString work = makeFolder("hostil");
    const QString outside = makeFolder("hostil/fora");
    writeFile(work + "/payload", "pwned");
    QDir().mkpath(work + "/site");
    QFile::link(outside, work + "/link-abs");
    QFile::link("../fora", work + "/link-rel");

    struct Case {
        const char* what;
        QStringList tarArgs; // run in `work`
        // False means that the outcome is not checked, because tar may skip or rename the bad
        // member and still deliver site. The checks for stray files apply in both cases.
        bool mustFail;
    };
    const QString outsideNoSlash = outside.mid(1);
    // Each s,from,to, renames a member as it is stored. In the link rows the archive first holds a
    // link that leads to fora, then a file below that link's name, so an extraction that followed
    // the link would create fora/escape. -P keeps the leading slash that tar otherwise removes.
    const Case cases[] = {
        { "dot-dot member", { "--transform", "s,^payload$,site/../../fora/escape,", "site", "payload" }, true },
        { "parent member", { "--transform", "s,^payload$,../fora/escape,", "site", "payload" }, false },
        { "absolute member", { "-P", "--transform", "s,^payload$," + outside + "/escape,", "site", "payload" }, false },
        { "absolute link then a file through it",
            { "--transform", "s,^link-abs$,site,;s,^payload$,site/escape,", "link-abs", "payload" }, true },
        { "relative link then a file through it",
            { "--transform", "s,^link-rel$,site,;s,^payload$,site/escape,", "link-rel", "payload" }, true },
        { "link inside the member then a file through it",
            { "--transform", "s,^link-abs$,site/l,;s,^payload$,site/l/escape,", "site", "link-abs", "payload" }, true },
    };
    for (const Case& c : cases) {
        QFile::remove(hostileTarPath());
        ASSERT_EQ(run("/usr/bin/tar", QStringList { "-C", work, "-cf", hostileTarPath() } + c.tarArgs), 0) << c.what;
        const QString target = makeFolder("hostil-destino");
        const QString message = failure(Transfer().download(hostileServer(), "/qualquer", "site", target));
        if (c.mustFail) {
            EXPECT_NE(message, "<sem erro>") << c.what;
            // Nothing the failed extraction made stays behind, links out of the folder least.
            EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                QStringList())
                << c.what;
        }
        EXPECT_TRUE(QDir(outside).isEmpty()) << c.what << ": " << tree(outside).join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(root() + "/escape")) << c.what;
        EXPECT_FALSE(QFile::exists(work + "/escape")) << c.what;
        // Only the expected member arrives.
        for (const QString& entry :
            QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            EXPECT_EQ(entry, "site") << c.what;
        // The iterator does not follow links here, so it sees what really lies below the target. A
        // file named escape is wrong at any depth, even inside site.
        QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            EXPECT_NE(QFileInfo(it.next()).fileName(), "escape") << c.what;
    }
}

TEST_F(Sshd, UploadsAFolderAndAFileWithAwkwardNames)
{
    const QString local = makeFolder("enviar/origem");
    makeAwkwardTree(local + "/site 'x'");
    writeFile(local + "/nota \"1\".txt", "n1");
    const QString remote = makeFolder("enviar/destino 'r'");

    Transfer transfer;
    QSignalSpy progress(&transfer, &Transfer::progress);
    await(transfer.upload(server(), local + "/site 'x'", remote), 30000);
    EXPECT_EQ(tree(remote + "/site 'x'"), tree(local + "/site 'x'"));
    EXPECT_EQ(rawTreeCheck(remote + "/site 'x'"), QList<qint64> { 0 });
    ASSERT_GE(progress.count(), 1);

    // sshPids() gains one entry for each ssh started and keeps those that have ended, so the
    // difference counts connections.
    const qsizetype before = sshPids().size();
    await(Transfer().upload(server(), local + "/nota \"1\".txt", remote), 30000);
    EXPECT_EQ(readFile(remote + "/nota \"1\".txt"), "n1");
    EXPECT_EQ(sshPids().size(), before + 1) << "one connection for the test and the copy";
}

TEST_F(Sshd, UploadNeverOverwritesOnTheServer)
{
    const QString local = makeFolder("sobre/local");
    writeFile(local + "/site/index.html", "novo");
    writeFile(local + "/solto", "novo");
    const QString remote = makeFolder("sobre/www");
    writeFile(remote + "/site/index.html", "antigo");
    // On the server this name is a dangling link. A plain existence test follows it and finds
    // nothing, and a copy through it would create alvo-ausente, which is checked at the end.
    QFile::link(root() + "/sobre/alvo-ausente", remote + "/solto");

    for (const char* name : { "site", "solto" }) {
        // The test and the copy share one connection.
        const qsizetype before = sshPids().size();
        EXPECT_EQ(failure(Transfer().upload(server(), local + "/" + name, remote)),
            QString("Já existe “%1” nessa pasta do servidor. Não enviei, para não passar por cima.").arg(name));
        EXPECT_EQ(sshPids().size(), before + 1) << name;
    }
    EXPECT_EQ(readFile(remote + "/site/index.html"), "antigo");
    EXPECT_FALSE(QFile::exists(root() + "/sobre/alvo-ausente"));
    EXPECT_EQ(failure(Transfer().upload(server(), local + "/nao-existe", remote)),
        "Não achei “nao-existe” neste computador.");
}

TEST_F(Sshd, NamesCannotRunCommandsWhateverTheLoginShell)
{
    // fish reads \' inside single quotes as an escape: quoting made for sh would end early.
    const QString name = QStringLiteral("a\\'b;touch INJETADO;'");
    const QString remote = makeFolder("peixe/remoto");
    writeFile(remote + "/" + name, "remoto");
    const QString local = makeFolder("peixe/local");
    // The added 2 keeps this upload from meeting the file already on the server. The refusal
    // further down uses the name without it, whose local copy came from the download.
    writeFile(local + "/" + name + "2", "local");

    await(Transfer().download(fishServer(), remote, name, local), 30000);
    EXPECT_EQ(readFile(local + "/" + name), "remoto");
    await(Transfer().upload(fishServer(), local + "/" + name + "2", remote), 30000);
    EXPECT_EQ(readFile(remote + "/" + name + "2"), "local");
    // The existence check before an upload goes through the same shell.
    EXPECT_EQ(failure(Transfer().upload(fishServer(), local + "/" + name, remote)),
        QString("Já existe “%1” nessa pasta do servidor. Não enviei, para não passar por cima.").arg(name));
    // A relative touch creates its file wherever the shell happens to be, so both transfer folders
    // and the home folders are searched.
    for (const QString& folder : { remote, local, home(), root() + "/home" })
        EXPECT_FALSE(QFileInfo::exists(folder + "/INJETADO")) << folder.toStdString();
}

TEST_F(Sshd, CancelKillsTheTransferProcesses)
{
    // A large sparse file keeps the stream busy long enough to cancel it midway.
    const QString remote = makeFolder("cancelar");
    {
        QFile big(remote + "/grande");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(8) << 30));
    }
    const QString local = makeFolder("cancelar-local");
    const qsizetype before = sshPids().size();
    Transfer transfer;
    QSignalSpy progress(&transfer, &Transfer::progress);
    auto future = transfer.download(server(), remote, "grande", local);
    // Waiting for the first bytes makes sure that ssh is running and the copy has begun, so
    // cancel() does not act on a transfer that is still starting.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return transfer.bytesCopied() > 0; }, 20000));
    transfer.cancel();
    // A cancelled transfer must end without an AppError, so that a caller can tell a requested
    // stop from a failure.
    EXPECT_EQ(failure(future), "<cancelada>");
    const QList<qint64> pids = sshPids();
    ASSERT_EQ(pids.size(), before + 1);
    // The newest entry is this download's ssh. Signal 0 fails only once the process is gone and
    // reaped, so a child left unreaped would fail the test too.
    EXPECT_NE(::kill(pid_t(pids.last()), 0), 0);
}
