#include "files/file_work.h"

#include "core/async.h"
#include "files/file_clipboard.h"
#include "files/file_ops.h"
#include "files/file_selection.h"
#include "files/quick_look.h"
#include "files/run_in_order.h"
#include "files/undo_stack.h"
#include "platform/system_layer.h"

#include <QPointer>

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

} // namespace

FileWork::FileWork(
    FileSelection& selection, FileWorkHooks hooks, FileClipboard& clipboard, UndoStack& undo, QObject* parent)
    : QObject(parent)
    , _selection(selection)
    , _hooks(std::move(hooks))
    , _clipboard(clipboard)
    , _undo(undo)
{
}

FileWork::FileWork(FileSelection& selection, FileWorkHooks hooks, QObject* parent)
    : FileWork(selection, std::move(hooks), FileClipboard::instance(), UndoStack::instance(), parent)
{
}

void FileWork::_show(const QString& message) const
{
    if (_hooks.message)
        _hooks.message(message);
}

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
    const QString items = count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 itens").arg(count);
    return items + (cut ? QStringLiteral(" para mover") : QStringLiteral(" para copiar"))
        + QStringLiteral(". Abra a pasta de destino e use Ctrl+V.");
}

void FileWork::run(FileAction action)
{
    if (_busy)
        return;
    const QList<FileEntry> chosen = _hooks.chosen ? _hooks.chosen() : QList<FileEntry>();
    QPointer<FileWork> alive(this);
    switch (action) {
    case FileAction::open:
        if (chosen.isEmpty())
            return;
        if (chosen.size() == 1 && _hooks.open)
            _hooks.open(chosen.first());
        break;
    case FileAction::openTerminal:
        if (_hooks.openTerminal)
            _hooks.openTerminal(chosen.size() == 1 && chosen.first().isDir ? chosen.first().path : _hooks.folder());
        break;
    case FileAction::preview:
        if (!chosen.isEmpty() && _hooks.preview) {
            const auto [paths, index] = QuickLook::itemsFor(_hooks.visible(), chosen);
            _hooks.preview(paths, index);
        }
        return; // Quick Look keeps the focus
    case FileAction::airdrop:
        systemLayer().airDrop(pathsOf(chosen)).then(this, [this](QFuture<void> done) {
            try {
                done.waitForFinished();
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
        _clipboard.set(pathsOf(chosen), action == FileAction::cut);
        _show(clipboardMessage(chosen.size(), action == FileAction::cut));
        break;
    case FileAction::paste:
        _paste();
        break;
    case FileAction::newFolder:
    case FileAction::newFile:
        _create(action == FileAction::newFolder);
        break;
    case FileAction::rename: {
        if (chosen.size() != 1)
            return;
        const FileEntry entry = chosen.first();
        const std::optional<QString> name = _hooks.askName
            ? _hooks.askName(QStringLiteral("Renomear"), entry.name, entry.isDir, QStringLiteral("Renomear"))
            : std::nullopt;
        if (!alive)
            return;
        if (name && !_busy) {
            _work([this, path = entry.path, name = *name] {
                return FileOps::rename(path, name).then(this, [this, path](const QString& renamed) {
                    if (renamed != path)
                        _undo.push({ UndoStep { path, renamed } });
                    return QStringList { renamed };
                });
            });
        }
        break;
    }
    case FileAction::trash: {
        if (chosen.isEmpty())
            return;
        const QStringList paths = pathsOf(chosen);
        _work([this, paths] {
            auto steps = std::make_shared<QList<UndoStep>>();
            auto one = [paths, steps](qsizetype i) {
                return systemLayer()
                    .trash(paths.at(i))
                    .then([steps, old = paths.at(i)](const std::optional<QString>& in) {
                        if (in && !in->isEmpty())
                            steps->append(UndoStep { old, *in, true });
                    });
            };
            return runInOrder(this, paths.size(), one).then(this, [this, steps](QFuture<void> done) {
                _undo.push(*steps);
                done.waitForFinished(); // a failure goes on to _work
                return QStringList();
            });
        });
        break;
    }
    case FileAction::undo:
        if (!_undo.isEmpty()) {
            _work([this] {
                return _undo.undo().then(this, [this](const QString& message) {
                    _show(message);
                    return QStringList();
                });
            });
        }
        break;
    }
    if (alive && _hooks.takeFocus)
        _hooks.takeFocus();
}

void FileWork::_work(std::function<QFuture<QStringList>()> operation)
{
    _busy = true;
    QFuture<QStringList> running;
    try {
        running = operation();
    } catch (...) {
        running = failedFuture<QStringList>(std::current_exception());
    }
    running.then(this, [this](QFuture<QStringList> done) {
        QStringList select;
        try {
            done.waitForFinished();
            if (done.resultCount() > 0)
                select = done.result();
        } catch (...) {
            _show(describeError(std::current_exception()));
        }
        _busy = false;
        QFuture<void> refreshed = _hooks.refresh ? _hooks.refresh() : readyFuture();
        refreshed.then(this, [this, select](QFuture<void> listed) {
            try {
                listed.waitForFinished();
            } catch (...) {
                // The pane shows a failed listing itself.
            }
            _selection.set(select);
            Q_EMIT worked();
        });
    });
}

QFuture<QStringList> FileWork::_transferCounting(
    const QStringList& paths, const QString& destination, bool move, std::shared_ptr<qsizetype> done)
{
    auto results = std::make_shared<QStringList>();
    auto steps = std::make_shared<QList<UndoStep>>();
    auto one = [paths, destination, move, results, steps, done](qsizetype i) {
        const QString source = paths.at(i);
        return FileOps::paste(source, destination, move)
            .then([source, move, results, steps, done](const QString& target) {
                results->append(target);
                ++*done;
                if (target != source)
                    steps->append(move ? UndoStep { source, target } : UndoStep { std::nullopt, target });
            });
    };
    return runInOrder(this, paths.size(), one).then(this, [this, results, steps](QFuture<void> finished) {
        _undo.push(*steps);
        finished.waitForFinished(); // a failure goes on to the caller
        return *results;
    });
}

QFuture<QStringList> FileWork::_transfer(const QStringList& paths, const QString& destination, bool move)
{
    return _transferCounting(paths, destination, move, std::make_shared<qsizetype>(0));
}

void FileWork::_paste()
{
    const QStringList paths = _clipboard.paths();
    const bool cut = _clipboard.cut();
    if (paths.isEmpty())
        return;
    const QString destination = _hooks.folder();
    _work([this, paths, cut, destination] {
        auto done = std::make_shared<qsizetype>(0);
        return _transferCounting(paths, destination, cut, done)
            .then(this, [this, paths, cut, done](QFuture<QStringList> f) {
                // After a cut, what was pasted leaves the clipboard, also when a later item failed.
                if (cut)
                    _clipboard.remove(paths.mid(0, *done));
                return f.result();
            });
    });
}

void FileWork::_create(bool isFolder)
{
    const QString folder = _hooks.folder();
    const QString proposed
        = freeName(folder, isFolder ? QStringLiteral("Nova pasta") : QStringLiteral("Novo arquivo.txt"), isFolder);
    if (!_hooks.askName)
        return;
    QPointer<FileWork> alive(this);
    const std::optional<QString> name = _hooks.askName(QStringLiteral("Criar"), proposed, isFolder,
        isFolder ? QStringLiteral("Nova pasta") : QStringLiteral("Novo arquivo"));
    if (!alive || !name || _busy)
        return;
    _work([this, folder, isFolder, name = *name] {
        QFuture<QString> made = isFolder ? FileOps::newFolder(folder, name) : FileOps::newFile(folder, name);
        return made.then(this, [this](const QString& path) {
            _undo.push({ UndoStep { std::nullopt, path } });
            return QStringList { path };
        });
    });
}

void FileWork::_drop(const QStringList& paths, const FileEntry& target)
{
    if (_busy || paths.isEmpty() || paths.contains(target.path))
        return;
    _work([this, paths, folder = target.path] {
        return _transfer(paths, folder, true).then([](const QStringList&) { return QStringList(); });
    });
}

void FileWork::_menu(QPoint position, const std::optional<FileEntry>& on)
{
    if (_hooks.takeFocus)
        _hooks.takeFocus();
    if (on) {
        if (!_selection.contains(*on))
            _selection.set({ on->path });
    } else {
        _selection.clear();
    }
    const QList<FileEntry> chosen = _hooks.chosen ? _hooks.chosen() : QList<FileEntry>();
    const bool folderContext = chosen.isEmpty() || (chosen.size() == 1 && chosen.first().isDir);
    if (!_hooks.menu)
        return;
    QPointer<FileWork> alive(this);
    const std::optional<FileAction> action
        = _hooks.menu(position, folderContext, _clipboard.hasPaths(), int(chosen.size()));
    // On the next turn: an action may replace the pane whose event is still being handled.
    if (alive && action)
        QMetaObject::invokeMethod(
            this, [this, a = *action] { run(a); }, Qt::QueuedConnection);
}

} // namespace pellara
