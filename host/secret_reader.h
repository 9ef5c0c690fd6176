#pragma once
// The host's end of "tech.pellara.explorer/keychain": "read" looks the account up in the
// Secret Service (through QtKeychain, under the service App stores its secrets with), one
// read at a time on a thread of its own.

#include <QThread>
#include <memory>

namespace host {

class SecretReader {
public:
    SecretReader();
    ~SecretReader();

    // How long one read may wait for the Secret Service before it fails.
    static constexpr int timeLimitMs = 8000;

private:
    QThread _thread;
    std::unique_ptr<QObject> _worker;  // lives on _thread
};

}  // namespace host
