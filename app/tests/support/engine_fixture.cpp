/*
 * Runs one engine process per fixture, in an environment built from nothing, and returns from the
 * constructor only once the engine answers on its port. The fake tools are shell scripts in bin()
 * that talk to the test through files beside them: name.log records calls, name.out holds the
 * answer and name.release ends a wait. A test can therefore change an answer or read the calls
 * while the engine runs. The functions at the end work from an address alone, finding the
 * listening process through /proc.
 */
#include "engine_fixture.h"

#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

#include <signal.h>
#include <unistd.h>

namespace pellara::test {

EngineFixture::EngineFixture()
{
    _home = _dir.path();
    for (const char* sub : { "bin", ".cache", ".config", ".local/share", ".local/state", "Downloads" })
        QDir(_home).mkpath(QLatin1String(sub));
    _address = QStringLiteral("127.0.0.1:%1").arg(freePort());
    // Starts empty, so nothing of the tester's own environment reaches the engine except what is
    // inserted here.
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), _home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), _home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), _home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("PATH"), bin());
    env.insert(QStringLiteral("EXPLORER_ADDR"), _address);
    env.insert(QStringLiteral("EXPLORER_TOKEN"), _token);
    // Sanitizer settings are passed on, or an instrumented engine would run with the defaults.
    for (const char* keep : { "ASAN_OPTIONS", "UBSAN_OPTIONS" })
        if (qEnvironmentVariableIsSet(keep))
            env.insert(QLatin1String(keep), qEnvironmentVariable(keep));
    _engine = std::make_unique<QProcess>();
    _engine->setProcessEnvironment(env);
    _engine->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _engine->start(binDir() + QStringLiteral("/pellara_explorer_engine"), {});
    if (!_engine->waitForStarted(5000))
        throw std::runtime_error("engine did not start");
    // A started process may not be listening yet, so it is asked up to 100 times with 50 ms
    // between tries: about five seconds plus the time of the requests.
    for (int i = 0; i < 100; ++i) {
        if (await(_healthy(_address)))
            return;
        QTest::qWait(50);
    }
    // A throw here skips the destructor below; destroying the QProcess member is what then ends
    // the child.
    throw std::runtime_error("engine did not answer");
}

EngineFixture::~EngineFixture()
{
    // Killed and waited for before the members go, so the engine no longer writes to the temporary
    // folder while it is removed.
    _engine->kill();
    _engine->waitForFinished(5000);
}

void EngineFixture::addTool(const QString& name, const QByteArray& out, int rc)
{
    // The answer lives in a file, not in the script, so its bytes need no shell quoting. The
    // script sets its own PATH because the engine's holds only bin(), where dirname and cat are
    // not found.
    setOutput(name, out);
    writeFile(bin() + QLatin1Char('/') + name,
        QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nd=\"$(dirname \"$0\")\"\n"
                       "printf '%s\\n' \"$*\" >> \"$d/%1.log\"\ncat \"$d/%1.out\"\nexit %2\n")
            .arg(name)
            .arg(rc)
            .toUtf8(),
        0755);
}

void EngineFixture::setOutput(const QString& name, const QByteArray& out)
{
    writeFile(bin() + QLatin1Char('/') + name + QStringLiteral(".out"), out);
}

void EngineFixture::addHangingTool(const QString& name, const QByteArray& out)
{
    // A hanging tool reads this file only after its release, so an answer changed while it waits
    // is the one it prints.
    setOutput(name, out);
    writeFile(bin() + QLatin1Char('/') + name,
        QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nd=\"$(dirname \"$0\")\"\n"
                       "printf '%s\\n' \"$*\" >> \"$d/%1.log\"\n"
                       "while [ ! -e \"$d/%1.release\" ]; do sleep 0.05; done\ncat \"$d/%1.out\"\n")
            .arg(name)
            .toUtf8(),
        0755);
}

void EngineFixture::release(const QString& name)
{
    // The file stays in place, so later calls of the same tool do not wait either.
    writeFile(bin() + QLatin1Char('/') + name + QStringLiteral(".release"), "");
}

void EngineFixture::addScript(const QString& name, const QByteArray& body)
{
    // The body is joined on after arg() has run, so a %1 in it stays as written. The script exits
    // with the status of the body's last command.
    writeFile(bin() + QLatin1Char('/') + name,
        QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\nd=\"$(dirname \"$0\")\"\n"
                       "printf '%s\\n' \"$*\" >> \"$d/%1.log\"\n")
                .arg(name)
                .toUtf8()
            + body + '\n',
        0755);
}

// A tool that has not run has no log and gives an empty list. A call without arguments logs a
// blank line, which is dropped here.
QStringList EngineFixture::calls(const QString& name) const
{
    const QString log = QString::fromUtf8(readFile(bin() + QLatin1Char('/') + name + QStringLiteral(".log")));
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::unique_ptr<EngineClient> EngineFixture::client() const
{
    return std::make_unique<EngineClient>(QStringLiteral("http://") + _address, _token);
}

std::unique_ptr<EngineClient> EngineFixture::clientOfNothing()
{
    // freePort() has closed its listener by the time it returns, so connections to the port are
    // refused.
    return std::make_unique<EngineClient>(QStringLiteral("http://127.0.0.1:%1").arg(freePort()), QStringLiteral("x"));
}

QByteArray EngineFixture::dfOutput(const QStringList& lines)
{
    return ("Filesystem     Type     1024-blocks      Used Available Capacity Mounted on\n" + lines.join(QLatin1Char('\n'))
        + QLatin1Char('\n'))
        .toUtf8();
}

qint64 listenerPid(const QString& address)
{
    // The kernel writes the port as four upper-case hex digits: 8080 becomes 1F90, so the text to
    // look for is "0100007F:1F90".
    const quint16 port = address.section(QLatin1Char(':'), -1).toUShort();
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode": the socket
    // listening (st 0A) on 127.0.0.1 (0100007F) at the port, by its inode.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArray inode;
    for (const QByteArray& line : readFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            inode = fields.at(9);
    }
    if (inode.isEmpty())
        return 0;
    const QByteArray socket = "socket:[" + inode + "]";
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() <= 0)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        // Links to sockets have no real target, so QDir lists them only with the System filter.
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64];
            const ssize_t n
                = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
            // readlink() does not end the text with a zero, so the length it returns bounds the
            // comparison.
            if (n > 0 && QByteArray(target, n) == socket)
                return pid.toLongLong();
        }
    }
    // Also reached when the socket's owner belongs to another user whose fd folder cannot be read.
    return 0;
}

bool killEngineAt(const QString& address)
{
    const qint64 pid = listenerPid(address);
    if (pid <= 0)
        return false;
    ::kill(pid_t(pid), SIGKILL);
    // Also false when something still listens there after ten seconds.
    return waitUntil([&] { return listenerPid(address) == 0; }, 10000);
}

} // namespace pellara::test
