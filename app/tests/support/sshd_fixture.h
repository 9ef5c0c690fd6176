#pragma once
// A real OpenSSH server on a free loopback port, started once per test suite as the
// current user, with its own host key, authorised keys and known_hosts in a temporary
// folder. An "ssh" wrapper first on PATH runs the real client with "-F" pointing at that
// folder, so nothing reads or writes the user's own ~/.ssh; HOME points at a temporary
// folder too.

#include "remote/server.h"
#include "test_support.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pellara::test {

class SshdFixture : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    // The suite's server with the authorised key.
    static Server server();
    // The same server reached with a key the server does not accept.
    static Server serverWithRefusedKey();
    // The key whose forced command on the server sends the file hostileTarPath() as output.
    static Server hostileServer();
    // The same server for an account whose login shell is fish.
    static Server fishServer();

    static QString root(); // the temporary folder of the suite
    static QString home(); // HOME while the suite runs
    static int port();
    // Replaces known_hosts (restored by SetUp before every test).
    static void writeKnownHosts(const QByteArray& content);
    static QString hostileTarPath();
    // Process ids of every ssh started through the wrapper, oldest first.
    static QList<qint64> sshPids();
    // A fresh folder under the suite's root.
    static QString makeFolder(const QString& name);

private:
    struct State;
    static std::unique_ptr<State> _state;
};

// Runs a program to its end and gives its exit code (-1 when it could not run).
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr);

} // namespace pellara::test
