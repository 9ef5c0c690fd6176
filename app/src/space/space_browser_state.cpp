/*
 * Walks folders and collects the sizes of their items as they arrive. Every move goes through
 * _go(), which drops the running stream, empties the model and starts one reading, from the engine
 * here or from a script over ssh on a server. At most one of the two streams is set, and
 * measuring() is derived from them. changed() follows each item and each end.
 */
#include "space/space_browser_state.h"

#include "engine_client/engine_client.h"
#include "files/file_ops.h"
#include "platform/ssh.h"
#include "remote/listing.h"

namespace pellara {

// The changed() emitted from here reaches nobody yet, so a view has to draw itself once after
// connecting.
SpaceBrowserState::SpaceBrowserState(
    std::optional<Server> server, const QString& folder, EngineClient& engine, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
    , _engine(engine)
{
    _go(folder);
}

SpaceBrowserState::~SpaceBrowserState() = default;

QString SpaceBrowserState::title() const
{
    return _server ? _server->name : QStringLiteral("Este computador");
}

// Row 0 is the largest because _add() inserts by size. The result is at least 1, so callers can
// divide by it.
qint64 SpaceBrowserState::scale() const
{
    if (_model.size() == 0 || _model.at(0).size <= 0)
        return 1;
    return _model.at(0).size;
}

void SpaceBrowserState::_go(const QString& folder)
{
    // Both streams go before the model is emptied, so no item of the old folder can land in the
    // new list.
    _stream.reset();
    _sizes.reset();
    _dir = folder;
    _error.reset();
    _model.reset({});
    if (_server)
        _measureOnServer();
    else
        _measureHere();
    Q_EMIT changed();
}

void SpaceBrowserState::_add(const Entry& entry)
{
    _model.insertBySize(entry);
    Q_EMIT changed();
}

void SpaceBrowserState::_measureHere()
{
    _sizes = _engine.sizes(_dir);
    SizeStream* sizes = _sizes.get();
    connect(sizes, &SizeStream::item, this,
        [this](const SizedItem& item) { _add(Entry { item.name, item.isDir, item.size, {} }); });
    connect(sizes, &SizeStream::failed, this, [this](const QString& message) { _error = message; });
    connect(sizes, &SizeStream::finished, this, [this, sizes] {
        // Ignores a stream that has since been replaced.
        if (_sizes.get() != sizes)
            return;
        // Deleted later because it is still emitting this signal; `_sizes` is null before
        // observers ask measuring().
        _sizes.release()->deleteLater();
        Q_EMIT changed();
    });
}

// Needs `_server` to be set, which _go() checks.
void SpaceBrowserState::_measureOnServer()
{
    _stream = Ssh::records(sizeScript(_dir), _server->target());
    RecordStream* stream = _stream.get();
    connect(stream, &RecordStream::record, this, [this](const QString& record) {
        // A record that does not parse is skipped and the rest go on.
        if (auto entry = parseEntry(record, 1024))
            _add(*entry);
    });
    connect(stream, &RecordStream::failed, this, [this](const QString& message) { _error = message; });
    connect(stream, &RecordStream::finished, this, [this, stream] {
        if (_stream.get() != stream)
            return;
        _stream.release()->deleteLater();
        Q_EMIT changed();
    });
}

void SpaceBrowserState::up()
{
    if (_dir != QLatin1String("/"))
        _go(parentOf(_dir));
}

void SpaceBrowserState::open(int row)
{
    // Accepts any row number, so a row from a list that has since been emptied does nothing.
    if (row >= 0 && row < _model.size() && _model.at(row).isDir)
        _go(joinPath(_dir, _model.at(row).name));
}

void SpaceBrowserState::cancel()
{
    if (measuring()) {
        // The items measured so far stay in the model.
        _stream.reset();
        _sizes.reset();
        Q_EMIT changed();
    }
}

} // namespace pellara

#include "moc_space_browser_state.cpp"
