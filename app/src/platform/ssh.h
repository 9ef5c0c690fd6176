#pragma once
// OpenSSH command lines and the runner of shell scripts over "sh -s", here or on a server.
// Non-interactive ssh always runs with BatchMode (never a password or host-key prompt),
// an 8-second connect time-out and a keep-alive every 15 seconds. Tools are found with
// toolPath(), so tests can stand a wrapper in front of the real ssh.

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace pellara {

// Where ssh connects to: the parts of a saved server that reach a command line.
struct SshTarget {
    QString host; // IP address or DNS name
    QString user; // login name on the server
    int port = 22;
    QString key; // full path of the private key, or empty for OpenSSH's defaults

    // The message of the first rule that fails (address, user, port, key), none when valid.
    std::optional<QString> problem() const;
};

// One run of a script fed to "sh -s": its NUL-terminated output records, streamed.
// The process starts on construction; all signals arrive from the event loop, so a caller
// that connects right after construction misses nothing. Destroying or cancelling kills
// the process.
class RecordStream : public QObject {
    Q_OBJECT
public:
    // Runs `script` through "sh -s" on this computer when `target` is none, else through
    // ssh on the server.
    RecordStream(const QString& script, const std::optional<SshTarget>& target, QObject* parent = nullptr);
    ~RecordStream() override;

    // Kills the process; no signal follows.
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    // One piece of output between NULs (may hold line feeds), UTF-8 with bad bytes replaced.
    void record(const QString& text);
    // The run failed: the message is ready for the user ("Não consegui abrir essa pasta."
    // for exit status 3, the translated ssh error, …). Followed by finished().
    void failed(const QString& message);
    // The stream is over (after the last record or after failed). Never after cancel().
    void finished();

private:
    void _fail(const QString& message);
    void _readOutput();
    void _onFinished(int exitCode, QProcess::ExitStatus status);

    QProcess _process;
    bool _remote = false;
    bool _done = false;
    QByteArray _pending;
    QByteArray _stderr;
};

// The ssh, ssh-keygen and ssh-copy-id commands. Builders that take a target check it first
// and throw AppError with its problem() message.
class Ssh {
public:
    // Arguments for ssh before the remote command: the batch options, "-p" port, "-i" key
    // when there is one, "--" and user@host.
    static QStringList args(const SshTarget& target);

    // A remote command that runs `script` in sh with `values` as "$1", "$2"…, whatever the
    // account's login shell is. The login shell parses only fixed text: the script (which must
    // hold no quote or backslash) and each value Base64-encoded, so no shell's quoting rules can
    // change what a value does.
    static QString shCommand(const QString& script, const QStringList& values);

    // Starts a script run (see RecordStream). Never null.
    static std::unique_ptr<RecordStream> records(const QString& script, const std::optional<SshTarget>& target);

    // Every record of a script run, once it has ended; fails with the stream's message.
    static QFuture<QStringList> collect(const QString& script, const std::optional<SshTarget>& target);

    // The interactive login typed into a terminal; with a folder the login shell starts in
    // it. Throws AppError when the folder or key holds control characters.
    static QString loginCommand(const SshTarget& target, const std::optional<QString>& folder = std::nullopt);

    // The ssh-copy-id line typed into a terminal to install target.key + ".pub".
    static QString installKeyCommand(const SshTarget& target);

    // The server name as a key-file word: lower case, runs outside a–z/0–9 as one "_",
    // no "_" at either end, "vps" when nothing is left.
    static QString keySlug(const QString& serverName);

    // Makes an ed25519 key without passphrase at home/.ssh/pellara_<slug>[_n] (the folder
    // created 0700 when missing) and gives the private key's path. Fails with ssh-keygen's
    // error text.
    static QFuture<QString> createKey(const QString& home, const QString& serverName);

    // OpenSSH's error text as a short message for the user.
    static QString explain(const QString& sshError);
};

} // namespace pellara
