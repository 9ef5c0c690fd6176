/*
 * Hands a later launch's paths over a local socket to the process listening there, and turns
 * command-line arguments into such paths. handOff writes the magic number and the list as one
 * message, then waits for a one-byte ack; in the listening process _accept reads that message,
 * answers and emits pathsReceived. Call handOff before listen, because listen removes a name
 * already in use on the assumption that nobody answered there.
 */
#include "linux/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QUrl>

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

constexpr quint32 magic = 0x50454C31; // "PEL1"
constexpr char ack = '1';

// The kernel reports the peer's user id, so the peer cannot state another one; a failed query
// counts as a different user.
bool sameUser(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString name)
    : _name(std::move(name))
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
}

QString SingleInstance::defaultName()
{
    // One instance per desktop session: the session's runtime folder (private to the user and
    // to this login) when there is one, else a name per user.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st = {};
    // The folder must belong to this user and give group and others no permission: mode 0700
    // passes, while 0750 leaves 050 after the mask and falls back to the name with the user id.
    if (QDir::isAbsolutePath(runtime) && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
        // A slash would act as a folder separator in the socket path.
        display.replace(QLatin1Char('/'), QLatin1Char('_'));
        return runtime + QStringLiteral("/tech.pellara.explorer")
            + (display.isEmpty() ? QString() : QLatin1Char('-') + display);
    }
    return QStringLiteral("tech.pellara.explorer-%1").arg(::getuid());
}

bool SingleInstance::handOff(const QStringList& paths, int timeLimitMs)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(timeLimitMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // Must match the version set in _accept, so that both ends encode the list alike whatever Qt
    // each was built with.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << paths;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeLimitMs))
        return false;
    // The time limit applies to each wait separately, not to the whole hand-off.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeLimitMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, ack);
}

bool SingleInstance::listen()
{
    if (_server.listen(_name))
        return true;
    if (_server.serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file left by an instance that is gone (handOff found nobody).
        QLocalServer::removeServer(_name);
        return _server.listen(_name);
    }
    return false;
}

void SingleInstance::_accept()
{
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        if (!sameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_4);
            in.startTransaction();
            quint32 header = 0;
            QStringList paths;
            in >> header >> paths;
            // readyRead can come with only part of the message; the failed commit puts the bytes
            // back, and the next signal reads from the start again.
            if (!in.commitTransaction())
                return; // wait for the rest
            if (header != magic) {
                socket->abort();
                return;
            }
            // The ack goes out before the signal, so the waiting launch does not depend on how
            // long the slots take.
            socket->write(QByteArray(1, ack));
            socket->flush();
            Q_EMIT pathsReceived(paths);
        });
    }
}

QStringList pathsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QStringList paths;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (url.isLocalFile())
                paths << QDir::cleanPath(url.toLocalFile());
            continue;
        }
        static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
        if (otherScheme.match(argument).hasMatch())
            continue;
        // An absolute argument ignores the base; "../a.txt" under /home/u/docs gives
        // /home/u/a.txt.
        paths << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return paths;
}

} // namespace host

#include "moc_single_instance.cpp"
