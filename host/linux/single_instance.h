#pragma once
// One running instance per user. The first launch listens on a local socket; a later one
// hands its paths to it and exits. Only processes of the same user may connect.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` of the local socket; the default is one per user.
    explicit SingleInstance(QString name = defaultName());
    static QString defaultName();

    // Gives `paths` to a running instance. True when one took them (this process should
    // then exit); false when none runs.
    bool handOff(const QStringList& paths, int timeLimitMs = 3000);
    // Becomes the running instance. False when the socket cannot be made.
    bool listen();

Q_SIGNALS:
    // A later launch handed over these paths (possibly none: it only asked to be shown).
    void pathsReceived(const QStringList& paths);

private:
    void _accept();

    QString _name;
    QLocalServer _server;
};

// Absolute local paths from command-line arguments (paths or file: URLs); options dropped.
QStringList pathsFromArguments(const QStringList& arguments, const QString& workingDirectory);

} // namespace host
