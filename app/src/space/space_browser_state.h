#pragma once
// The space browser's state: the items of one folder (here or on a server) by the space
// they take, largest first, filled in one by one as each is measured: here by the engine's
// parallel walk, on a server by du.

#include "remote/entry_list_model.h"
#include "remote/server.h"

#include <QObject>
#include <memory>
#include <optional>

namespace pellara {

class EngineClient;
class RecordStream;
class SizeStream;

class SpaceBrowserState : public QObject {
    Q_OBJECT
public:
    // `server` none: this computer, measured by `engine` (not owned, outlives the state).
    // Starts measuring `folder`.
    SpaceBrowserState(
        std::optional<Server> server, const QString& folder, EngineClient& engine, QObject* parent = nullptr);
    ~SpaceBrowserState() override;

    const std::optional<Server>& server() const { return _server; }
    QString title() const;
    const QString& folder() const { return _dir; }
    bool measuring() const { return _stream != nullptr || _sizes != nullptr; }
    const std::optional<QString>& error() const { return _error; }
    EntryListModel& model() { return _model; }
    const EntryListModel& model() const { return _model; }
    // The size the bars are drawn against: the largest entry's, 1 when there is none or it is 0.
    qint64 scale() const;

    // Measures `folder` (the measurement in progress is killed at once).
    void _go(const QString& folder);
    void refresh() { _go(_dir); }
    void up();
    // A folder row is measured; a file row does nothing.
    void open(int row);
    // Stops the measurement in progress.
    void cancel();

Q_SIGNALS:
    void changed();

private:
    void _add(const Entry& entry);
    void _measureHere();
    void _measureOnServer();

    std::optional<Server> _server;
    EngineClient& _engine;
    QString _dir;
    std::optional<QString> _error;
    EntryListModel _model;
    std::unique_ptr<RecordStream> _stream; // a server's du
    std::unique_ptr<SizeStream> _sizes; // this computer's engine
};

} // namespace pellara
