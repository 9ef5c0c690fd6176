#pragma once
// The real engine binary for App's tests: a private HOME with XDG folders, a PATH holding
// only recording fakes of the tools it runs (df, docker, pgrep, du, xcrun), a free loopback
// port and a token, and EngineClients pointed at it.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace pellara {
class EngineClient;
}

namespace pellara::test {

class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();
    EngineFixture(const EngineFixture&) = delete;
    EngineFixture& operator=(const EngineFixture&) = delete;

    const QString& home() const { return _home; }
    QString cacheDir() const { return _home + QStringLiteral("/.cache"); }
    QString trashFiles() const { return _home + QStringLiteral("/.local/share/Trash/files"); }
    QString bin() const { return _home + QStringLiteral("/bin"); }

    // A fake `name` that appends its arguments (one line) to its log, prints the content of
    // name.out (changeable later with setOutput) and exits with `rc`.
    void addTool(const QString& name, const QByteArray& out = {}, int rc = 0);
    void setOutput(const QString& name, const QByteArray& out);
    // A fake `name` that records its call, then waits until release(name), then prints `out`.
    void addHangingTool(const QString& name, const QByteArray& out = {});
    void release(const QString& name);
    // A fake `name` that records its call, then runs `body` (sh, with "$@" the arguments).
    void addScript(const QString& name, const QByteArray& body);
    QStringList calls(const QString& name) const;

    const QString& address() const { return _address; }
    const QString& token() const { return _token; }
    // A client of this engine (parented to nothing).
    std::unique_ptr<EngineClient> client() const;
    // A client of a port where nothing listens.
    static std::unique_ptr<EngineClient> clientOfNothing();

    // A df -kPT answer with the given lines (device, type, KiB sizes, share, mount point)
    // after the heading.
    static QByteArray dfOutput(const QStringList& lines);

private:
    QTemporaryDir _dir;
    QString _home;
    QString _address;
    QString _token = QStringLiteral("token-for-app-tests");
    std::unique_ptr<QProcess> _engine;
};

// The process that listens on the loopback `address` (host:port), found through /proc; 0 when
// none does.
qint64 listenerPid(const QString& address);
// Kills the engine listening at `address` at once, as a crash or the OOM killer would, and
// waits until nothing listens there any more. False when nothing listened.
bool killEngineAt(const QString& address);

} // namespace pellara::test
