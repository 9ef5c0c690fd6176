#pragma once
// The simulators page's state: the installed simulator runtimes from the engine, and their
// deletion, which ends with a reload. One instance per engine client.

#include "core/load_state.h"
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

    LoadState state() const { return _state; }
    const QString& error() const { return _error; }
    const QList<SimRuntime>& runtimes() const { return _runtimes; }

    static QString title(const SimRuntime& r);
    static QString subtitle(const SimRuntime& r);
    static QString confirmText(const SimRuntime& r);

    // After the user confirmed: a failure is said; then the list is read again.
    QCoro::Task<> _delete(SimRuntime runtime);

Q_SIGNALS:
    void changed();
    void notice(const QString& text);

private:
    QCoro::Task<> _load(quint64 generation);

    EngineClient& _client;
    LoadState _state = LoadState::pending;
    QString _error;
    QList<SimRuntime> _runtimes;
    quint64 _generation = 0;
};

} // namespace pellara
