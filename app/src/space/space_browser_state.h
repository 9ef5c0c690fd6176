#pragma once
// The space browser's state: the items of one folder (here or on a server) by the space
// they take, largest first, filled in one by one as du finishes each of them.

#include "remote/entry_list_model.h"
#include "remote/server.h"

#include <QObject>
#include <memory>
#include <optional>

namespace pellara {

class RecordStream;

class SpaceBrowserState : public QObject {
    Q_OBJECT
public:
    // `server` none: this computer. Starts measuring `folder`.
    SpaceBrowserState(std::optional<Server> server, const QString& folder, QObject* parent = nullptr);
    ~SpaceBrowserState() override;

    const std::optional<Server>& server() const { return _server; }
    QString title() const;
    const QString& folder() const { return _dir; }
    bool measuring() const { return _stream != nullptr; }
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
    std::optional<Server> _server;
    QString _dir;
    std::optional<QString> _error;
    EntryListModel _model;
    std::unique_ptr<RecordStream> _stream;
};

} // namespace pellara
