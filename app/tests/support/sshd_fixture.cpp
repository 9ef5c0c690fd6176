/*
 * Builds a private SSH world once per suite and keeps it in one static State: keys, configuration
 * files, a client wrapper and a running sshd. The suite's setup must succeed before anything else
 * is used, because the accessors read that State directly. All the Server values share host, port
 * and user and differ only in their key; authorized_keys decides what each key may do. HOME and
 * PATH are changed for the whole test process and put back when the suite ends.
 */
#include "sshd_fixture.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellara::test {

struct SshdFixture::State {
    // Declared before the process, so the folder is destroyed after it.
    QTemporaryDir dir;
    QProcess sshd;
    int port = 0;
    QByteArray knownHosts;
    QString user;
    QByteArray oldHome;
    QByteArray oldPath;
};

std::unique_ptr<SshdFixture::State> SshdFixture::_state;

// The output holds stdout and stderr together. -1 stands both for a program that did not start and
// for one that crashed.
int run(const QString& program, const QStringList& args, QByteArray* out)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    // Closes the program's input, so one that reads stdin sees its end instead of waiting.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (out)
        *out = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {

void makeKey(const QString& path)
{
    // The empty passphrase keeps ssh from asking for one. The public half lands beside the key as
    // path + ".pub", where publicKey() reads it.
    if (run(QStringLiteral("/usr/bin/ssh-keygen"), { "-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", path }) != 0)
        throw std::runtime_error("ssh-keygen failed");
}

QByteArray publicKey(const QString& privatePath)
{
    // Without the trailing newline the key can be placed after options on a single authorized_keys
    // line.
    return readFile(privatePath + ".pub").trimmed();
}

} // namespace

void SshdFixture::SetUpTestSuite()
{
    _state = std::make_unique<State>();
    State& s = *_state;
    ASSERT_TRUE(s.dir.isValid());
    const QString r = s.dir.path();
    s.user = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);

    // sshd as root needs its privilege-separation folder; the package makes it at boot.
    if (getuid() == 0 && !QFileInfo::exists("/run/sshd"))
        ::mkdir("/run/sshd", 0755);

    // refused_key is made like the others but left out of authorized_keys below, and that alone is
    // why the server turns it down.
    for (const char* key : { "host_key", "client_key", "refused_key", "hostile_key", "fish_key" })
        makeKey(r + "/" + key);
    // Starts empty so that the forced command has a file to send before a test fills it.
    writeFile(r + "/hostile.tar", {});
    // client_key carries no options and may run any command. The other two have a forced command,
    // which sshd runs whatever the client asks for.
    writeFile(r + "/authorized_keys",
        publicKey(r + "/client_key") + "\n" + "command=\"cat " + QFile::encodeName(r) + "/hostile.tar\",no-pty "
            + publicKey(r + "/hostile_key")
            + "\n"
            // An account whose login shell is fish, which reads \' inside single quotes as an
            // escaped quote: the command is handed to fish as sshd would hand it to that shell.
            + "command=\"exec fish -c \\\"$SSH_ORIGINAL_COMMAND\\\"\" " + publicKey(r + "/fish_key") + "\n",
        0600);

    // Looked up before PATH changes; afterwards this would find the wrapper, which would then run
    // itself without end.
    const QString realSsh = QStandardPaths::findExecutable("ssh");
    ASSERT_FALSE(realSsh.isEmpty());
    // An unknown host key is refused, not asked about or stored. Only the key named by the caller
    // is tried: one offered by an agent could log in where refused_key has to fail.
    writeFile(r + "/ssh_config",
        "Host *\n"
        "  UserKnownHostsFile "
            + QFile::encodeName(r)
            + "/known_hosts\n"
              "  GlobalKnownHostsFile /dev/null\n"
              "  StrictHostKeyChecking yes\n"
              "  IdentitiesOnly yes\n"
              "  IdentityAgent none\n"
              "  PasswordAuthentication no\n");
    // exec keeps the process id, so the number the shell writes first is that of the real ssh.
    // Tests can therefore watch or signal it.
    writeFile(r + "/bin/ssh",
        "#!/bin/sh\necho $$ >> '" + QFile::encodeName(r) + "/ssh_pids'\nexec '" + QFile::encodeName(realSsh) + "' -F '"
            + QFile::encodeName(r) + "/ssh_config' \"$@\"\n",
        0755);

    QDir().mkpath(r + "/home");
    // Saved before the change so that the suite's teardown can restore both.
    s.oldHome = qgetenv("HOME");
    s.oldPath = qgetenv("PATH");
    qputenv("HOME", QFile::encodeName(r + "/home"));
    qputenv("PATH", QFile::encodeName(r + "/bin") + ":" + s.oldPath);

    // Another process may take the probed port before sshd binds it: try a few.
    for (int attempt = 0; attempt < 5 && s.port == 0; ++attempt) {
        const int port = freePort();
        // StrictModes is off because sshd would otherwise check the ownership and permissions of
        // the folders above authorized_keys, which here lie in a temporary place. Root may log in
        // by key, for runs where the tests themselves are root.
        writeFile(r + "/sshd_config",
            "ListenAddress 127.0.0.1\n"
            "HostKey "
                + QFile::encodeName(r)
                + "/host_key\n"
                  "PidFile "
                + QFile::encodeName(r)
                + "/sshd.pid\n"
                  "AuthorizedKeysFile "
                + QFile::encodeName(r)
                + "/authorized_keys\n"
                  "UsePAM no\n"
                  "StrictModes no\n"
                  "PermitRootLogin prohibit-password\n"
                  "PasswordAuthentication no\n"
                  "KbdInteractiveAuthentication no\n"
                  "PubkeyAuthentication yes\n"
                  "LogLevel INFO\n");
        s.sshd.setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground, so this QProcess owns the real server. -e sends its log
        // to stderr, which the loop below reads.
        s.sshd.start("/usr/sbin/sshd", { "-D", "-e", "-f", r + "/sshd_config", "-p", QString::number(port) });
        ASSERT_TRUE(s.sshd.waitForStarted(10000));
        QByteArray log;
        // Ends when sshd reports that it listens, when it exits, or after ten seconds without
        // output.
        while (s.sshd.state() == QProcess::Running && !log.contains("Server listening")) {
            if (s.sshd.waitForReadyRead(10000))
                log += s.sshd.readAll();
            else
                break;
        }
        if (log.contains("Server listening")) {
            s.port = port;
        } else {
            s.sshd.kill();
            s.sshd.waitForFinished();
            ADD_FAILURE() << "sshd did not start: " << log.toStdString();
        }
    }
    ASSERT_NE(s.port, 0);
    s.knownHosts = "[127.0.0.1]:" + QByteArray::number(s.port) + " " + publicKey(r + "/host_key") + "\n";
}

void SshdFixture::TearDownTestSuite()
{
    if (!_state)
        return;
    // The server has to be gone before its folder is deleted, and the State goes last because the
    // lines before it still read from it.
    _state->sshd.kill();
    _state->sshd.waitForFinished();
    qputenv("HOME", _state->oldHome);
    qputenv("PATH", _state->oldPath);
    // QTemporaryDir cannot remove names that are not UTF-8.
    run("/bin/rm", { "-rf", _state->dir.path() });
    _state.reset();
}

void SshdFixture::SetUp()
{
    ASSERT_TRUE(_state && _state->port != 0) << "sshd is not running";
    // Undoes whatever an earlier test wrote there, so every test starts out trusting the server's
    // real host key.
    writeKnownHosts(_state->knownHosts);
}

Server SshdFixture::server()
{
    return Server { "teste", "127.0.0.1", _state->user, _state->port, root() + "/client_key" };
}

Server SshdFixture::serverWithRefusedKey()
{
    // Only the key changes, so a failed connection comes from authentication and not from the
    // address or the host key.
    Server s = server();
    s.key = root() + "/refused_key";
    return s;
}

Server SshdFixture::hostileServer()
{
    Server s = server();
    s.key = root() + "/hostile_key";
    return s;
}

Server SshdFixture::fishServer()
{
    Server s = server();
    s.key = root() + "/fish_key";
    return s;
}

QString SshdFixture::root()
{
    return _state->dir.path();
}

QString SshdFixture::home()
{
    return root() + "/home";
}

int SshdFixture::port()
{
    return _state->port;
}

void SshdFixture::writeKnownHosts(const QByteArray& content)
{
    writeFile(root() + "/known_hosts", content, 0600);
}

QString SshdFixture::hostileTarPath()
{
    return root() + "/hostile.tar";
}

// Nothing empties the list during the suite, so it includes processes of earlier tests and ones
// that have ended. It is empty before the first ssh.
QList<qint64> SshdFixture::sshPids()
{
    QList<qint64> pids;
    for (const QByteArray& line : readFile(root() + "/ssh_pids").split('\n')) {
        if (!line.isEmpty())
            pids.append(line.toLongLong());
    }
    return pids;
}

QString SshdFixture::makeFolder(const QString& name)
{
    const QString path = root() + "/" + name;
    // Clears what an earlier use of the same name left behind.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace pellara::test
