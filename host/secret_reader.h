#pragma once
// The host's end of "tech.pellara.explorer/keychain": "read" looks the account up in the
// Secret Service through QtKeychain, under the service App stores its secrets with. Reads
// run one at a time, in arrival order. QtKeychain's jobs are asynchronous and its job queue
// is a process-wide object of the UI thread (App writes through it too), so the reads are
// queued there rather than on a thread of their own; the UI thread never waits on them.

#include "platform/method_channel.h"

#include <QObject>
#include <QQueue>
#include <QString>

namespace host {

class SecretReader : public QObject {
    Q_OBJECT
public:
    // `limitMs`: how long one read may wait for the Secret Service before it fails.
    explicit SecretReader(int limitMs = timeLimitMs);
    ~SecretReader() override;

    static constexpr int timeLimitMs = 8000;

private:
    struct Read {
        QString account;
        pellara::MethodReply reply;
    };
    void _next();
    void _finish(pellara::MethodResult result);

    int _limitMs;
    QQueue<Read> _queue;
    bool _busy = false;
    QObject* _job = nullptr; // the read in flight; deletes itself when done
    pellara::MethodReply _reply;
};

} // namespace host
