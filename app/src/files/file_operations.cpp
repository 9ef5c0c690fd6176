/*
 * Runs file operations one at a time on the event loop, as coroutines. The public methods wrap a
 * private coroutine in a Job and queue it through run; _drain takes the jobs in order, awaits
 * each, turns an exception into a message and then emits finished. The coroutines can outlive this
 * object, so they take copies of their arguments and test a QPointer before touching members again
 * after a wait. Undo steps are recorded under the job's id, which is how a later undo(id) finds
 * them.
 */
#include "files/file_operations.h"

#include "files/file_clipboard.h"
#include "files/file_ops.h"
#include "files/undo_stack.h"
#include "platform/system_layer.h"

#include <QPointer>

namespace pellara {

FileOperations::FileOperations(FileClipboard& clipboard, UndoStack& undo, QObject* parent)
    : QObject(parent)
    , _clipboard(clipboard)
    , _undo(undo)
{
}

FileOperations::FileOperations(QObject* parent)
    : FileOperations(FileClipboard::instance(), UndoStack::instance(), parent)
{
}

FileOperations::~FileOperations() = default;

FileOperations::Id FileOperations::run(Operation operation)
{
    // Ids start at 1, which leaves 0 free to mean no operation.
    const Id id = ++_last;
    _queue.push_back(Job { id, std::move(operation) });
    // One _drain serves the whole queue: while it is active, a new job is only appended and its
    // loop reaches it later. A second one would run operations side by side.
    if (!_draining) {
        _draining = true;
        // Never inside the caller's frame: it learns the id before anything can end.
        QMetaObject::invokeMethod(
            this, [this] { detach(_drain()); }, Qt::QueuedConnection);
    }
    return id;
}

bool FileOperations::isPending(Id id) const
{
    // _current is 0 between operations, so without the first test id 0 would count as running.
    if (id != 0 && id == _current)
        return true;
    for (const Job& job : _queue)
        if (job.id == id)
            return true;
    return false;
}

QCoro::Task<> FileOperations::_drain()
{
    QPointer<FileOperations> self(this);
    while (!_queue.empty()) {
        // The job is moved into this frame, so the callable and its captures live until the
        // operation ends, even if the queue is destroyed meanwhile.
        Job job = std::move(_queue.front());
        _queue.pop_front();
        _current = job.id;
        QStringList select;
        std::optional<QString> failure;
        try {
            select = co_await job.operation(job.id);
        } catch (...) {
            failure = describeError(std::current_exception());
        }
        if (!self)
            co_return;
        // Cleared before the signals, so a handler that calls isPending with this id gets false.
        _current = 0;
        if (failure) {
            select.clear();
            Q_EMIT message(*failure);
        }
        Q_EMIT finished(job.id, select);
        // A handler of finished may have deleted this object, so the loop must not go back to
        // _queue unchecked.
        if (!self)
            co_return;
    }
    _draining = false;
}

FileOperations::Id FileOperations::rename(const QString& path, const QString& name)
{
    return run([this, path, name](Id id) { return _rename(id, path, name); });
}

FileOperations::Id FileOperations::create(const QString& folder, const QString& name, bool isFolder)
{
    return run([this, folder, name, isFolder](Id id) { return _create(id, folder, name, isFolder); });
}

FileOperations::Id FileOperations::trash(const QStringList& paths)
{
    return run([this, paths](Id id) { return _trash(id, paths); });
}

FileOperations::Id FileOperations::erase(const QStringList& paths)
{
    return run([this, paths](Id) { return _erase(paths); });
}

FileOperations::Id FileOperations::paste(const QString& destination)
{
    // The clipboard is read now, not when the job starts, so a copy made while this paste waits
    // does not change what it pastes.
    const QStringList paths = _clipboard.paths();
    const bool cut = _clipboard.cut();
    return run([this, paths, destination, cut](Id id) { return _transfer(id, paths, destination, cut, true); });
}

FileOperations::Id FileOperations::drop(const QStringList& paths, const QString& folder)
{
    return run([this, paths, folder](Id id) { return _drop(id, paths, folder); });
}

FileOperations::Id FileOperations::undo()
{
    return run([this](Id id) { return _undoNewest(id); });
}

FileOperations::Id FileOperations::undo(Id operation)
{
    return run([this, operation](Id) { return _undoOf(operation); });
}

// Each step below is recorded as soon as it is done, through references taken before the
// first await (the clipboard and the undo history outlive this queue); the queue itself is
// checked after every step, and an operation stops there once it is gone.

QCoro::Task<QStringList> FileOperations::_rename(Id id, QString path, QString name)
{
    UndoStack& undo = _undo;
    const QString renamed = co_await settled(FileOps::rename(path, name));
    // An unchanged path means nothing was done, and an empty step would take up the place of the
    // newest undo.
    if (renamed != path)
        undo.record(id, UndoStep { path, renamed });
    co_return QStringList { renamed };
}

QCoro::Task<QStringList> FileOperations::_create(Id id, QString folder, QString name, bool isFolder)
{
    UndoStack& undo = _undo;
    // Not a conditional inside the co_await: GCC 12 destroys such a temporary twice.
    QFuture<QString> made = isFolder ? FileOps::newFolder(folder, name) : FileOps::newFile(folder, name);
    const QString path = co_await settled(std::move(made));
    // A step without an origin stands for an item that did not exist before.
    undo.record(id, UndoStep { std::nullopt, path });
    co_return QStringList { path };
}

QCoro::Task<QStringList> FileOperations::_trash(Id id, QStringList paths)
{
    QPointer<FileOperations> self(this);
    UndoStack& undo = _undo;
    for (const QString& path : paths) {
        const std::optional<QString> inTrash = co_await settled(systemLayer().trash(path));
        // Without a place in the Trash there is nothing to restore from, so no step is recorded.
        // FileWork::_offerUndo then counts fewer steps than items and offers no undo.
        if (inTrash && !inTrash->isEmpty())
            undo.record(id, UndoStep { path, *inTrash, true });
        if (!self)
            co_return {};
    }
    co_return {};
}

QCoro::Task<QStringList> FileOperations::_erase(QStringList paths)
{
    // No step is recorded because nothing is left to bring back. An exception leaves the loop, so
    // the paths before the failing one stay erased and those after it are not tried.
    QPointer<FileOperations> self(this);
    for (const QString& path : paths) {
        co_await settled(systemLayer().eraseFile(path));
        if (!self)
            co_return {};
    }
    co_return {};
}

// Shared by paste and drop. If a, b and c were cut and b fails, a has already been moved, recorded
// and taken off the clipboard, while b and c stay on it.
QCoro::Task<QStringList> FileOperations::_transfer(
    Id id, QStringList paths, QString destination, bool move, bool fromClipboard)
{
    QPointer<FileOperations> self(this);
    UndoStack& undo = _undo;
    FileClipboard& clipboard = _clipboard;
    QStringList results;
    for (const QString& source : paths) {
        const QString target = co_await settled(FileOps::paste(source, destination, move));
        results.append(target);
        // Moving an item into its own folder gives back the source, which is still selected but
        // leaves no step. A move records where it came from; a copy has no origin.
        if (target != source)
            undo.record(id, move ? UndoStep { source, target } : UndoStep { std::nullopt, target });
        // After a cut, what was pasted leaves the clipboard, also when a later item fails.
        if (fromClipboard && move)
            clipboard.remove({ source });
        if (!self)
            co_return {};
    }
    co_return results;
}

QCoro::Task<QStringList> FileOperations::_drop(Id id, QStringList paths, QString folder)
{
    // Always a move, and the clipboard is left alone even if it holds the same paths. Nothing of
    // this object is used after the wait, so no check is needed.
    co_await _transfer(id, std::move(paths), std::move(folder), true, false);
    co_return {}; // a drop selects nothing
}

QCoro::Task<QStringList> FileOperations::_undoOf(Id operation)
{
    // Tested when the job runs rather than when it was queued, since operations ahead of it may
    // have added newer entries.
    if (_undo.newestStepsOf(operation) == 0) {
        Q_EMIT message(QStringLiteral("Nada a desfazer: essa ação já foi desfeita ou outra veio depois."));
        co_return {};
    }
    co_return co_await _undoNewest(0);
}

QCoro::Task<QStringList> FileOperations::_undoNewest(Id)
{
    QPointer<FileOperations> self(this);
    // With nothing to undo the job ends without a message, but _drain still emits finished for it.
    if (_undo.isEmpty())
        co_return {};
    const QString done = co_await _undo.undo();
    if (self)
        Q_EMIT message(done);
    co_return {};
}

} // namespace pellara

#include "moc_file_operations.cpp"
