/*
 * Checks the ssh layer without contacting a real server: the argument lists and typed lines it
 * builds, the messages it makes of ssh's errors, the keys it creates and the way it cuts output
 * into records. Lines are mostly compared as text, and one is also run by /bin/sh with a recording
 * ssh in front. The stream tests pass std::nullopt as the target, so their scripts run on this
 * computer. Failures arrive as AppError, and its message is what the tests compare. Changes to
 * PATH affect the whole process, so each test that makes one puts the old value back.
 */
#include "core/app_error.h"
#include "platform/ssh.h"
#include "platform/tool_path.h"
#include "qstring_print.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

const SshTarget web { "203.0.113.10", "deploy", 22, "" };

// Options expected ahead of port, key and destination. BatchMode makes ssh fail where it would
// otherwise ask a question, since nobody could answer it, and ConnectTimeout limits the wait for a
// connection to 8 seconds.
QStringList batch()
{
    return { "-o", "BatchMode=yes", "-o", "ConnectTimeout=8", "-o", "ServerAliveInterval=15" };
}

// PATH with `folder` first, restored on destruction.
struct PathFront {
    // The old value is read before PATH changes, so it must stay an initializer. Child processes
    // started during the guard's life inherit the changed PATH.
    explicit PathFront(const QString& folder)
        : old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ":" + old);
    }
    ~PathFront() { qputenv("PATH", old); }
    QByteArray old;
};

} // namespace

TEST(ToolPath, PrefersPathThenKnownLocation)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/ssh", "#!/bin/sh\n", 0755);
    // Mode 0644 has no execute bit, so this file must be passed over although its name matches,
    // and the lookup ends at the given /opt/x.
    writeFile(dir.path() + "/not-executable-tool", "", 0644);
    {
        PathFront front(dir.path());
        EXPECT_EQ(toolPath("ssh"), dir.path() + "/ssh");
        EXPECT_EQ(toolPath("not-executable-tool", "/opt/x"), "/opt/x");
    }
    const QByteArray old = qgetenv("PATH");
    // PATH now holds only a folder that does not exist, so answers must come from the known
    // locations. PathFront would not do here, because it keeps the old folders behind the new one.
    // A name found nowhere comes back unchanged.
    qputenv("PATH", QFile::encodeName(dir.path() + "/empty"));
    EXPECT_EQ(toolPath("ssh"), "/usr/bin/ssh");
    EXPECT_EQ(toolPath("sh"), "/bin/sh");
    EXPECT_EQ(toolPath("tar"), "/usr/bin/tar");
    EXPECT_EQ(toolPath("pellara-no-such-tool"), "pellara-no-such-tool");
    qputenv("PATH", old);
}

TEST(SshArgs, BatchOptionsPortKeyAndDestination)
{
    struct Case {
        SshTarget target;
        QStringList tail;
    };
    // An empty key path adds no -i, and the port is given even when it is 22. The -- ends ssh's
    // options, so the destination cannot be taken for one.
    const Case cases[] = {
        { web, { "-p", "22", "--", "deploy@203.0.113.10" } },
        { { "app.example.com", "ana", 2222, "/home/ana/.ssh/pellara_web" },
            { "-p", "2222", "-i", "/home/ana/.ssh/pellara_web", "--", "ana@app.example.com" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ssh::args(c.target), batch() + c.tail);
}

TEST(SshArgs, InvalidTargetNeverReachesACommand)
{
    // A host that begins with a dash would be read by ssh as an option, and ProxyCommand runs a
    // command on this computer.
    const SshTarget badHost { "-oProxyCommand=touch /tmp/x", "deploy", 22, "" };
    const SshTarget badKey { "203.0.113.10", "deploy", 22, "~/.ssh/id" };
    for (const SshTarget& target : { badHost, badKey }) {
        // Both targets must have a problem, since the result is dereferenced unchecked. Ssh::args
        // then has to throw that same text.
        const QString message = *target.problem();
        try {
            Ssh::args(target);
            ADD_FAILURE() << "accepted";
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), message);
        }
        EXPECT_THROW(Ssh::loginCommand(target), AppError);
        EXPECT_THROW(Ssh::installKeyCommand(target), AppError);
    }
}

TEST(SshCommands, LoginAndInstallKeyLines)
{
    const SshTarget keyed { "app.example.com", "ana", 2222, "/home/ana/chaves/it's" };
    struct Case {
        QString actual;
        QString expected;
    };
    // A folder adds -t and a remote command that is quoted twice: the folder for the remote shell,
    // then the whole command for the local one. The quote in /srv/it's first becomes '\'', and
    // then each of those three quotes is escaped again. $SHELL stays inside single quotes, so it
    // is the server that expands it.
    const Case cases[] = {
        { Ssh::loginCommand(web), "ssh -p 22 -- deploy@203.0.113.10" },
        { Ssh::loginCommand(web, QString("/var/www")),
            R"(ssh -p 22 -t -- deploy@203.0.113.10 'cd -- '\''/var/www'\''; exec $SHELL -l')" },
        { Ssh::loginCommand(keyed, QString("/srv/it's")),
            R"(ssh -p 2222 -i '/home/ana/chaves/it'\''s' -t -- ana@app.example.com )"
            R"('cd -- '\''/srv/it'\''\'\'''\''s'\''; exec $SHELL -l')" },
        { Ssh::installKeyCommand(keyed),
            R"(ssh-copy-id -i '/home/ana/chaves/it'\''s.pub' -p 2222 ana@app.example.com)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(SshCommands, LoginCommandRunsTheFolderLiterallyInAShell)
{
    // The typed line, run by a real shell with a recording ssh, hands ssh exactly one remote
    // command that a second shell turns back into "cd -- <folder>".
    QTemporaryDir dir;
    // Each argument is written with a NUL after it, so spaces and quotes inside one cannot be
    // mistaken for its end.
    writeFile(dir.path() + "/ssh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$OUT\"\n", 0755);
    const QString folder = "/srv/a 'b' $(touch x) \"c\"";
    const QString line = Ssh::loginCommand(web, folder);
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", dir.path() + ":" + env.value("PATH"));
    env.insert("OUT", dir.path() + "/args");
    shell.setProcessEnvironment(env);
    shell.start("/bin/sh", { "-c", line });
    ASSERT_TRUE(shell.waitForFinished());
    // The arguments are -p, 22, -t, --, the destination and the remote command, at indexes 0 to 5.
    // The final NUL adds an empty seventh item.
    const QList<QByteArray> args = readFile(dir.path() + "/args").split('\0');
    ASSERT_GE(args.size(), 6);
    EXPECT_EQ(args[4], "deploy@203.0.113.10");
    const QByteArray remote = args[5];
    // The local shell has removed one level of quoting. What is left must still quote the folder
    // for the remote shell.
    EXPECT_EQ(remote, ("cd -- '" + QString(folder).replace("'", "'\\''") + "'; exec $SHELL -l").toUtf8());
    EXPECT_FALSE(QFile::exists(dir.path() + "/x"));
}

TEST(SshCommands, ControlCharactersAreNeverTyped)
{
    // In a terminal a line feed or carriage return ends the typed line, and an escape byte starts
    // a control sequence. Shell quoting does not prevent that, so these are refused.
    for (const QString& folder : { QString("/srv/a\nrm -rf ~"), QString("/srv/\x1b[2J"), QString("/srv/a\rb") })
        EXPECT_THROW(Ssh::loginCommand(web, folder), AppError);
    EXPECT_THROW(Ssh::loginCommand({ "h", "u", 22, "/k\nx" }), AppError);
    EXPECT_THROW(Ssh::installKeyCommand({ "h", "u", 22, "/k\nx" }), AppError);
}

TEST(SshExplain, OpenSshTextsBecomeMessages)
{
    const QString unreachable = "Não consegui chegar ao servidor. Confira o endereço, a porta e se ele está no ar.";
    struct Case {
        QString text;
        QString message;
    };
    // The changed-identity text also contains the whole phrase of the first row, so the more
    // specific warning must win. Unrecognised text is passed on trimmed, and blank text gets a
    // general sentence.
    const Case cases[] = {
        { "Host key verification failed.\r\n",
            R"(Este computador ainda não confirmou a identidade deste servidor. Abra o Terminal dele uma vez e responda "yes".)" },
        { "@@@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n@@@@@\nHost key verification failed.",
            "A identidade deste servidor mudou desde a última conexão. Não conectei. Confira se ele foi "
            "reinstalado." },
        { "deploy@203.0.113.10: Permission denied (publickey).",
            "O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave)." },
        { "ssh: connect to host 203.0.113.10 port 22: Connection timed out", unreachable },
        { "Connection timed out during banner exchange", unreachable },
        { "ssh: connect to host 127.0.0.1 port 1: Connection refused", unreachable },
        { "ssh: Could not resolve hostname nada: Name or service not known", unreachable },
        { "ssh: connect to host 10.0.0.1 port 22: No route to host", unreachable },
        { "  tar: x: Cannot open\n", "tar: x: Cannot open" },
        { " \n ", "O ssh falhou." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ssh::explain(c.text), c.message) << c.text.toStdString();
}

TEST(SshKeys, SlugTable)
{
    // A run of other characters becomes one underscore, with none kept at the ends: the two
    // accented letters in Produção give a single one. If nothing remains, the slug is vps.
    const std::pair<QString, QString> cases[] = {
        { "Produção Web!", "produ_o_web" },
        { "web", "web" },
        { "  --Meu   Servidor--  ", "meu_servidor" },
        { "VPS 2", "vps_2" },
        { "!!!", "vps" },
        { "", "vps" },
    };
    for (const auto& [name, slug] : cases)
        EXPECT_EQ(Ssh::keySlug(name), slug) << name.toStdString();
}

TEST(SshKeys, CreateKeyMakesPrivateFolderAndNumbersRepeats)
{
    QTemporaryDir home;
    const QString first = await(Ssh::createKey(home.path(), "Produção Web!"));
    EXPECT_EQ(first, home.path() + "/.ssh/pellara_produ_o_web");
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_TRUE(readFile(first + ".pub").startsWith("ssh-ed25519 "));
    EXPECT_TRUE(readFile(first + ".pub").trimmed().endsWith("pellara-explorer produ_o_web"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(home.path() + "/.ssh").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(await(Ssh::createKey(home.path(), "Produção Web!")), home.path() + "/.ssh/pellara_produ_o_web_2");
    // A lone .pub (or a dangling link) also holds a name.
    writeFile(home.path() + "/.ssh/pellara_produ_o_web_3.pub", "x");
    QFile::link("/nao/existe", home.path() + "/.ssh/pellara_produ_o_web_4");
    // Numbers 3 and 4 are taken, so 5 is the next free one. An existence check that follows links
    // would miss the dangling one.
    EXPECT_EQ(await(Ssh::createKey(home.path(), "Produção Web!")), home.path() + "/.ssh/pellara_produ_o_web_5");
}

TEST(SshKeys, KeygenFailureCarriesItsErrorText)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/bin/ssh-keygen", "#!/bin/sh\necho '  saving key failed: no space  ' >&2\nexit 1\n", 0755);
    QDir().mkpath(dir.path() + "/home");
    PathFront front(dir.path() + "/bin");
    try {
        await(Ssh::createKey(dir.path() + "/home", "web"));
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "saving key failed: no space");
    }
}

TEST(RecordStream, SplitsAtNulAndEmitsAsOutputArrives)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/go";
    // Opening a FIFO for reading blocks until a writer opens it. The script therefore stops at cat
    // after two records, which shows that they arrive while it is still running.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto stream = Ssh::records("printf 'a\\0b\\0'\ncat '" + fifo + "' >/dev/null\nprintf 'c\\nd'\n", std::nullopt);
    QStringList records;
    bool finished = false;
    QObject::connect(stream.get(), &RecordStream::record, [&](const QString& r) { records << r; });
    QObject::connect(stream.get(), &RecordStream::finished, [&] { finished = true; });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return records.size() == 2; }, 10000));
    EXPECT_EQ(records, QStringList({ "a", "b" }));
    EXPECT_FALSE(finished);
    // Opening and closing the FIFO releases cat. The last output has no NUL after it and still
    // counts as a record, with its line feed as content.
    writeFile(fifo, "");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return finished; }, 10000));
    EXPECT_EQ(records, QStringList({ "a", "b", "c\nd" }));
}

TEST(RecordStream, LocalFailures)
{
    struct Case {
        QString script;
        QString message;
    };
    // Exit code 3 stands for a folder that could not be opened. Other codes give the trimmed error
    // text, or a general sentence if there is none.
    const Case cases[] = {
        { "exit 3\n", "Não consegui abrir essa pasta." },
        { "echo '  quebrou  ' >&2; exit 1\n", "quebrou" },
        { "exit 2\n", "O script falhou." },
        { "cd -- '/pellara/nao/existe' || exit 3\n", "Não consegui abrir essa pasta." },
    };
    for (const Case& c : cases) {
        try {
            await(Ssh::collect(c.script, std::nullopt));
            ADD_FAILURE() << "no error for " << c.script.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(
        await(Ssh::collect("printf 'x\\0\\377y'\n", std::nullopt)), QStringList({ "x", QString(QChar(0xFFFD)) + "y" }));
}

TEST(RecordStream, CancelKillsTheProcessAndStaysSilent)
{
    QTemporaryDir dir;
    const QString pidFile = dir.path() + "/pid";
    // exec keeps the shell's process id, so the number in the file becomes that of sleep. It is
    // written before the first record, so the file is ready once that record arrives.
    auto stream = Ssh::records("echo $$ > '" + pidFile + "'\nprintf 'x\\0'\nexec sleep 600\n", std::nullopt);
    QSignalSpy records(stream.get(), &RecordStream::record);
    QSignalSpy finished(stream.get(), &RecordStream::finished);
    ASSERT_TRUE(records.wait(10000));
    const pid_t pid = readFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0);
    stream->cancel();
    // Signal 0 only asks whether the process exists. A killed child exists until it is reaped, so
    // cancel() must also have waited for it.
    EXPECT_NE(::kill(pid, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 0);
}

TEST(RecordStream, InvalidTargetFailsWithItsProblem)
{
    try {
        // The script itself would succeed, so the error can only come from the target.
        await(Ssh::collect("true\n", SshTarget { "a b", "u", 22, "" }));
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "O endereço deve ser um IP ou um domínio, sem espaços.");
    }
}
