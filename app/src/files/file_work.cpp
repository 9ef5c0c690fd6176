/*
 * Turns user actions on the chosen files into dialogs, messages and queued operations. run reads
 * the current choice through the hooks, asks for a name or a confirmation where needed, and hands
 * the work to FileOperations. The id of the operation started here is kept in _running; when the
 * queue reports its end, _finished refreshes the listing and then selects the results. The queue
 * may serve others too, so its signals are matched by id. Answers and operations arrive later, so
 * busy() is tested again before work starts on an answer.
 */
#include "files/file_work.h"

#include "core/item_count.h"
#include "core/async.h"
#include "files/file_clipboard.h"
#include "files/file_ops.h"
#include "files/file_selection.h"
#include "files/quick_look.h"
#include "files/undo_stack.h"
#include "platform/system_layer.h"

#include <QFileInfo>
#include <QPointer>
#include <utility>

namespace pellara {

namespace {

QStringList pathsOf(const QList<FileEntry>& entries)
{
    QStringList out;
    out.reserve(entries.size());
    for (const FileEntry& e : entries)
        out.append(e.path);
    return out;
}

// The answer of a dialog or menu; none when it was cancelled or went away unanswered.
template <typename T> std::optional<T> answerOf(const QFuture<std::optional<T>>& answer)
{
    try {
        return resultOrError(answer);
    } catch (...) {
        return std::nullopt;
    }
}

// A folder opens in itself, a file in its folder (which, in search results, is not the pane's),
// nothing chosen in the pane's folder.
QString terminalFolderOf(const QList<FileEntry>& chosen, const QString& folder)
{
    if (chosen.size() != 1)
        return folder;
    const FileEntry& e = chosen.first();
    return e.isDir ? e.path : QFileInfo(e.path).path();
}

} // namespace

// The folder and visible hooks are called without a test, so they must be set; the other hooks may
// be left empty. The selection and the queue are held by reference and must outlive this object.
FileWork::FileWork(FileSelection& selection, FileWorkHooks hooks, FileOperations& operations, QObject* parent)
    : QObject(parent)
    , _selection(selection)
    , _hooks(std::move(hooks))
    , _operations(operations)
{
    connect(&_operations, &FileOperations::finished, this, &FileWork::_finished);
}

void FileWork::_show(const QString& message) const
{
    if (_hooks.message)
        _hooks.message(message);
}

void FileWork::_focus() const
{
    if (_hooks.takeFocus)
        _hooks.takeFocus();
}

// Dragging a chosen row takes the whole choice along; dragging any other row takes that row alone
// and ignores the choice.
QStringList FileWork::dragPaths(const QStringList& chosen, bool draggedSelected, const QString& dragged)
{
    return draggedSelected && !chosen.isEmpty() ? chosen : QStringList { dragged };
}

QStringList FileWork::chosenPaths() const
{
    return pathsOf(_hooks.chosen ? _hooks.chosen() : QList<FileEntry>());
}

QString FileWork::clipboardMessage(qsizetype count, bool cut)
{
    const QString items = itemCount(count);
    return items + (cut ? QStringLiteral(" para mover") : QStringLiteral(" para copiar"))
        + QStringLiteral(". Abra a pasta de destino e use Ctrl+V.");
}

QString FileWork::eraseQuestion(const QList<FileEntry>& chosen)
{
    if (chosen.size() == 1)
        return QStringLiteral("Excluir permanentemente “%1”?").arg(chosen.first().name);
    return QStringLiteral("Excluir permanentemente %1 itens?").arg(chosen.size());
}

QString FileWork::trashedMessage(const QList<FileEntry>& trashed)
{
    if (trashed.size() == 1)
        return QStringLiteral("“%1” movido para a Lixeira").arg(trashed.first().name);
    return QStringLiteral("%1 itens movidos para a Lixeira").arg(trashed.size());
}

void FileWork::_erase(const QList<FileEntry>& chosen)
{
    if (!_hooks.confirm)
        return;
    // The lambda captures nothing: it is a temporary, and its captures would be gone once the
    // coroutine resumes. Parameters are kept in the coroutine's frame instead. The paths are fixed
    // when the question is asked, so the answer applies to the items it named even if the choice
    // changes meanwhile.
    detach([](QPointer<FileWork> self, QCoro::Task<bool> asked, QStringList paths) -> QCoro::Task<> {
        const bool ok = co_await std::move(asked);
        if (!self)
            co_return;
        if (ok && !self->busy())
            self->_work(self->_operations.erase(paths));
        self->_focus();
    }(QPointer(this),
        _hooks.confirm(eraseQuestion(chosen),
            chosen.size() == 1 ? QStringLiteral("O item não vai para a Lixeira e não poderá ser recuperado.")
                               : QStringLiteral("Os itens não vão para a Lixeira e não poderão ser recuperados."),
            QStringLiteral("Excluir permanentemente")),
        pathsOf(chosen)));
}

// Cases that end in break give the focus back to the view at the bottom. Those that return either
// had nothing to do or leave the focus to a dialog or preview.
void FileWork::run(FileAction action)
{
    if (busy())
        return;
    const QList<FileEntry> chosen = _hooks.chosen ? _hooks.chosen() : QList<FileEntry>();
    FileClipboard& clipboard = _operations.clipboard();
    switch (action) {
    case FileAction::open:
        if (chosen.isEmpty())
            return;
        // Only a single entry is opened; with several chosen, just the focus returns.
        if (chosen.size() == 1 && _hooks.open)
            _hooks.open(chosen.first());
        break;
    case FileAction::openTerminal:
        if (_hooks.openTerminal && chosen.size() <= 1)
            _hooks.openTerminal(terminalFolderOf(chosen, _hooks.folder()));
        break;
    case FileAction::copyPath:
        // With nothing chosen, the path of the current folder is copied.
        if (_hooks.copyPaths)
            _hooks.copyPaths(chosen.isEmpty() ? QStringList { _hooks.folder() } : pathsOf(chosen));
        break;
    case FileAction::preview:
        if (!chosen.isEmpty() && _hooks.preview) {
            const auto [paths, index] = QuickLook::itemsFor(_hooks.visible(), chosen);
            _hooks.preview(paths, index);
        }
        return; // Quick Look keeps the focus
    case FileAction::airdrop:
        // This does not go through the queue, so it sets no _running and a failure has to be shown
        // here.
        whenFinished(systemLayer().airDrop(pathsOf(chosen)), this, [this](const QFuture<void>& done) {
            try {
                resultOrError(done);
            } catch (...) {
                _show(describeError(std::current_exception()));
            }
        });
        break;
    case FileAction::selectAll:
        _selection.set(pathsOf(_hooks.visible()));
        break;
    case FileAction::copy:
    case FileAction::cut:
        if (chosen.isEmpty())
            return;
        clipboard.set(pathsOf(chosen), action == FileAction::cut);
        _show(clipboardMessage(chosen.size(), action == FileAction::cut));
        break;
    case FileAction::paste:
        _paste();
        break;
    case FileAction::newFolder:
    case FileAction::newFile:
        _create(action == FileAction::newFolder);
        return; // the focus comes back with the dialog's answer
    case FileAction::rename: {
        if (chosen.size() != 1 || !_hooks.askName)
            return;
        const FileEntry entry = chosen.first();
        // The path is captured now, so the answer renames the entry the dialog was opened for,
        // whatever is chosen by then.
        whenFinished(_hooks.askName(QStringLiteral("Renomear"), entry.name, entry.isDir, QStringLiteral("Renomear")),
            this, [this, path = entry.path](const QFuture<std::optional<QString>>& answer) {
                const std::optional<QString> name = answerOf(answer);
                if (name && !busy())
                    _work(_operations.rename(path, *name));
                _focus();
            });
        return; // the focus comes back with the dialog's answer
    }
    case FileAction::trash:
        if (chosen.isEmpty())
            return;
        // Setting _trashing and _trashed after queuing is in time, because an operation does not
        // start before control returns to the event loop. finished therefore cannot arrive between
        // these lines.
        _work(_operations.trash(pathsOf(chosen)));
        _trashing = _running;
        _trashed = chosen;
        break;
    case FileAction::deletePermanently:
        if (chosen.isEmpty())
            return;
        _erase(chosen);
        return; // the focus comes back with the answer
    case FileAction::undo:
        // Without this test an empty history would still queue an operation that does nothing.
        if (!_operations.undoStack().isEmpty())
            _work(_operations.undo());
        break;
    }
    _focus();
}

void FileWork::_work(FileOperations::Id id)
{
    _running = id;
}

void FileWork::reset()
{
    // Forgets the operation without stopping it. Its end still refreshes the listing and can still
    // offer the undo of a trash, since _trashing is kept, but it no longer changes the selection
    // or emits worked.
    _running = 0;
}

// Called for each operation of the queue, whoever queued it. All of them refresh the listing; only
// the one in _running goes on to set the selection.
void FileWork::_finished(FileOperations::Id id, const QStringList& select)
{
    const bool mine = id != 0 && id == _running;
    if (mine)
        _running = 0;
    if (id != 0 && id == _trashing) {
        // Both members are emptied before the offer is made, so the list belongs to one operation
        // only.
        _trashing = 0;
        _offerUndo(id, std::exchange(_trashed, {}));
    }
    // Whoever started it, the disk has changed under the current folder's rows.
    QFuture<void> refreshed = _hooks.refresh ? _hooks.refresh() : readyFuture();
    if (!mine)
        return;
    // The selection waits for the refresh so that new items are already listed when they are
    // selected. For a trash, an erase or a failure, select is empty and this clears the selection.
    whenFinished(std::move(refreshed), this, [this, select](const QFuture<void>&) {
        // A failed listing shows itself in the pane; the selection follows the operation.
        _selection.set(select);
        Q_EMIT worked();
    });
}

void FileWork::_offerUndo(FileOperations::Id id, const QList<FileEntry>& trashed)
{
    // After a failure its message stays; what did go is undone with Ctrl+Z.
    if (!_hooks.offer || _operations.undoStack().newestStepsOf(id) != trashed.size())
        return;
    _hooks.offer(trashedMessage(trashed), QStringLiteral("Desfazer"),
        [self = QPointer(this), operations = QPointer(&_operations), id] {
            if (!operations)
                return;
            const FileOperations::Id undoing = operations->undo(id);
            if (self && !self->busy())
                self->_work(undoing);
        });
}

void FileWork::_paste()
{
    const FileClipboard& clipboard = _operations.clipboard();
    if (!clipboard.hasPaths())
        return;
    // The hint of the copy or cut is done with.
    if (_hooks.withdraw)
        _hooks.withdraw(clipboardMessage(clipboard.paths().size(), clipboard.cut()));
    _work(_operations.paste(_hooks.folder()));
}

void FileWork::_create(bool isFolder)
{
    if (!_hooks.askName)
        return;
    // The folder is read before the dialog opens, so the item is created where it was asked for
    // even if the pane has moved on.
    const QString folder = _hooks.folder();
    // If "Nova pasta" is taken, the dialog proposes "Nova pasta 2". The name is free only at this
    // moment, and the user may type another.
    const QString proposed
        = freeName(folder, isFolder ? QStringLiteral("Nova pasta") : QStringLiteral("Novo arquivo.txt"), isFolder);
    whenFinished(_hooks.askName(QStringLiteral("Criar"), proposed, isFolder,
                     isFolder ? QStringLiteral("Nova pasta") : QStringLiteral("Novo arquivo")),
        this, [this, folder, isFolder](const QFuture<std::optional<QString>>& answer) {
            const std::optional<QString> name = answerOf(answer);
            if (name && !busy())
                _work(_operations.create(folder, *name, isFolder));
            _focus();
        });
}

void FileWork::drop(const QStringList& paths, const FileEntry& target)
{
    // A target that is itself among the dragged paths is refused, since a folder cannot be moved
    // into itself.
    if (busy() || paths.isEmpty() || paths.contains(target.path))
        return;
    _work(_operations.drop(paths, target.path));
}

void FileWork::menu(QPoint position, const std::optional<FileEntry>& on)
{
    _focus();
    if (on) {
        // A click on a chosen row keeps the whole choice, so the menu acts on all of it; on any
        // other row the choice becomes that row alone.
        if (!_selection.contains(*on))
            _selection.set({ on->path });
    } else {
        _selection.clear();
    }
    // Read only after the selection has been adjusted, or the menu would describe the previous
    // choice.
    const QList<FileEntry> chosen = _hooks.chosen ? _hooks.chosen() : QList<FileEntry>();
    const bool folderContext = chosen.isEmpty() || (chosen.size() == 1 && chosen.first().isDir);
    if (!_hooks.menu)
        return;
    whenFinished(_hooks.menu(position, folderContext, _operations.clipboard().hasPaths(), int(chosen.size())), this,
        [this](const QFuture<std::optional<FileAction>>& picked) {
            // run reads the choice again and tests busy() itself, so the action applies to what is
            // chosen when the menu answers.
            if (const std::optional<FileAction> action = answerOf(picked))
                run(*action);
        });
}

} // namespace pellara

#include "moc_file_work.cpp"
