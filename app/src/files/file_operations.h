#pragma once
// The page's queue of file operations: renames, creations, trashes, pastes, drops and undos,
// run one after the other, each to its end whatever becomes of the view that asked for it.
// Every completed step is recorded in the undo history at once; the end of an operation is
// reported with the paths to select, its failure as a message. Qt Core only.

#include "core/async.h"

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

namespace pellara {

class FileClipboard;
class UndoStack;

class FileOperations : public QObject {
    Q_OBJECT
public:
    using Id = quint64;
    // One operation: it records its undo steps under its id and yields what to select.
    using Operation = std::function<QCoro::Task<QStringList>(Id)>;

    // `clipboard` and `undo` must outlive this.
    FileOperations(FileClipboard& clipboard, UndoStack& undo, QObject* parent = nullptr);
    // With the process-wide clipboard and undo history.
    explicit FileOperations(QObject* parent = nullptr);
    // Operations not yet started are dropped; the running one stops after its current step,
    // which is still recorded for undo.
    ~FileOperations() override;

    FileClipboard& clipboard() const { return _clipboard; }
    UndoStack& undoStack() const { return _undo; }

    // Each of these queues one operation behind those waiting and gives its id; none of them
    // starts before control returns to the event loop.
    //
    // `path` gets the name `name` in its folder; the new path is selected.
    Id rename(const QString& path, const QString& name);
    // A new empty folder or file `name` in `folder`, selected afterwards.
    Id create(const QString& folder, const QString& name, bool isFolder);
    // Each path into the Trash, in order; nothing is selected.
    Id trash(const QStringList& paths);
    // Each path removed for good, in order, with no undo; nothing is selected.
    Id erase(const QStringList& paths);
    // The clipboard's paths as they are now, copied (or moved, after a cut) into
    // `destination` under free names; the results are selected, and after a cut each moved
    // path leaves the clipboard.
    Id paste(const QString& destination);
    // A drop: each path moved into `folder`; nothing is selected.
    Id drop(const QStringList& paths, const QString& folder);
    // Reverses the newest undo entry (at the time it runs) and reports what it did.
    Id undo();
    // Reverses what `operation` did, only while its entry is still the newest; else says so.
    Id undo(Id operation);
    // Any other operation.
    Id run(Operation operation);

    // Whether `id` is waiting or running.
    bool isPending(Id id) const;
    bool idle() const { return _queue.empty() && _current == 0; }

Q_SIGNALS:
    // Operation `id` has ended; `select` is empty after a failure.
    void finished(Id id, const QStringList& select);
    // Text for the message bar: a failure (before its `finished`) or what an undo did.
    void message(const QString& text);

private:
    struct Job {
        Id id;
        Operation operation;
    };
    QCoro::Task<> _drain();
    QCoro::Task<QStringList> _rename(Id id, QString path, QString name);
    QCoro::Task<QStringList> _create(Id id, QString folder, QString name, bool isFolder);
    QCoro::Task<QStringList> _trash(Id id, QStringList paths);
    QCoro::Task<QStringList> _erase(QStringList paths);
    QCoro::Task<QStringList> _transfer(Id id, QStringList paths, QString destination, bool move, bool fromClipboard);
    QCoro::Task<QStringList> _drop(Id id, QStringList paths, QString folder);
    QCoro::Task<QStringList> _undoNewest(Id id);
    QCoro::Task<QStringList> _undoOf(Id operation);

    FileClipboard& _clipboard;
    UndoStack& _undo;
    std::deque<Job> _queue;
    Id _current = 0;
    Id _last = 0;
    bool _draining = false;
};

} // namespace pellara
