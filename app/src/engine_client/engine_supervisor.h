#pragma once
// The engine this process started, for the life of the process: its address and token, and
// its restart when a request finds it gone (crashed, killed). A fresh engine gets a fresh port
// and token under the same watchdog. One that dies again within restartWindowMs of a restart
// is not started again until the user asks (resume).

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pellara {

class EngineSupervisor : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a clock that only moves forward; tests give their own.
    using Clock = std::function<qint64()>;
    static constexpr qint64 restartWindowMs = 60'000;

    static inline const QString restartedText = QStringLiteral("O serviço de arquivos parou e foi reiniciado.");
    static inline const QString stoppedAgainText = QStringLiteral(
        "O serviço de arquivos parou de novo em menos de um minuto e não será reiniciado automaticamente.");
    static inline const QString notRestartedText
        = QStringLiteral("O serviço de arquivos parou e não foi possível reiniciá-lo.");
    static inline const QString resumedText = QStringLiteral("O serviço de arquivos foi reiniciado.");
    static inline const QString resumeLabel = QStringLiteral("Reiniciar");

    enum class State {
        none, // no engine started by this process
        running,
        recovering, // checking or restarting an engine found unreachable
        stopped, // not restarted until resume()
    };

    // The process's one supervisor, which ensureEngine starts.
    static EngineSupervisor& instance();
    explicit EngineSupervisor(Clock clock = {}, QObject* parent = nullptr);

    State state() const { return _state; }
    // An engine was launched: address() and token() name it.
    bool started() const { return _generation > 0; }
    const QString& address() const { return _address; }
    const QString& token() const { return _token; }
    // Moves on with every engine started; a request notes the one it was sent to.
    quint64 generation() const { return _generation; }
    // Why restarting is off (while stopped).
    const QString& stopReason() const { return _stopReason; }

    // Starts the engine file (fresh port and token) and waits for its health check; gives the
    // number of probes made (0: the watchdog could not be started). Never fails.
    QFuture<int> start(const QString& enginePath);

    // For a request that could not connect to the engine of `generation`: true once a fresh
    // engine runs that the request may be tried on again. The engine is restarted when it is
    // gone; false when it still answers, when it was not started here, or when restarting is
    // off (stopped is then emitted again, to remind).
    QCoro::Task<bool> recover(quint64 generation);

    // The user asks for the engine again: restarts it when stopped.
    void resume();

Q_SIGNALS:
    // An engine found gone was replaced by a fresh one.
    void restarted();
    // Restarting is off until resume(); `message` says why.
    void stopped(const QString& message);
    // resume() brought a fresh engine up.
    void resumed();
    // A recovery ended (for requests that waited on it).
    void recoveryEnded();

private:
    QCoro::Task<bool> _recover();
    QCoro::Task<bool> _restart();
    QCoro::Task<> _resume();
    void _stop(const QString& reason);

    Clock _clock;
    QString _enginePath;
    QString _address;
    QString _token;
    quint64 _generation = 0;
    State _state = State::none;
    QString _stopReason;
    std::optional<qint64> _lastRestart; // on _clock
};

} // namespace pellara
