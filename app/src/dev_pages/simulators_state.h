#pragma once
// The simulators page's state: the installed simulator runtimes from the engine, and their
// deletion, which ends with a reload. One instance per engine client.

#include "core/latest_load.h"
#include "dev_pages/dev_records.h"

#include <QObject>

namespace pellara {

class SimulatorsState : public QObject {
    Q_OBJECT
public:
    explicit SimulatorsState(EngineClient& client, QObject* parent = nullptr);
    static SimulatorsState& of(EngineClient& client);

    void open() { _reload(); }
    void _reload();

    LoadState state() const { return _load.state; }
    const QString& error() const { return _load.error; }
    const QList<SimRuntime>& runtimes() const { return _runtimes; }

    static QString title(const SimRuntime& r);
    static QString subtitle(const SimRuntime& r);
    static QString confirmText(const SimRuntime& r);

    // After the user confirmed: a failure is said; then the list is read again.
    QCoro::Task<> remove(SimRuntime runtime);

Q_SIGNALS:
    void changed();
    void notice(const QString& text);

private:
    EngineClient& _client;
    LoadSlot _load;
    QList<SimRuntime> _runtimes;
};

} // namespace pellara
