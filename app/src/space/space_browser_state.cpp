#include "space/space_browser_state.h"

#include "files/file_ops.h"
#include "platform/ssh.h"
#include "remote/listing.h"

namespace pellara {

SpaceBrowserState::SpaceBrowserState(std::optional<Server> server, const QString& folder, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
{
    _go(folder);
}

SpaceBrowserState::~SpaceBrowserState() = default;

QString SpaceBrowserState::title() const
{
    return _server ? _server->name : QStringLiteral("Este computador");
}

qint64 SpaceBrowserState::scale() const
{
    if (_model.size() == 0 || _model.at(0).size <= 0)
        return 1;
    return _model.at(0).size;
}

void SpaceBrowserState::_go(const QString& folder)
{
    _stream.reset();
    _dir = folder;
    _error.reset();
    _model.reset({});
    _stream = Ssh::records(sizeScript(folder), _server ? std::optional(_server->target()) : std::nullopt);
    RecordStream* stream = _stream.get();
    connect(stream, &RecordStream::record, this, [this](const QString& record) {
        if (auto entry = parseEntry(record, 1024)) {
            _model.insertBySize(*entry);
            Q_EMIT changed();
        }
    });
    connect(stream, &RecordStream::failed, this, [this](const QString& message) { _error = message; });
    connect(stream, &RecordStream::finished, this, [this, stream] {
        if (_stream.get() != stream)
            return;
        _stream.release()->deleteLater();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void SpaceBrowserState::up()
{
    if (_dir != QLatin1String("/"))
        _go(parentOf(_dir));
}

void SpaceBrowserState::open(int row)
{
    if (row >= 0 && row < _model.size() && _model.at(row).isDir)
        _go(joinPath(_dir, _model.at(row).name));
}

void SpaceBrowserState::cancel()
{
    if (_stream) {
        _stream.reset();
        Q_EMIT changed();
    }
}

} // namespace pellara

#include "moc_space_browser_state.cpp"
