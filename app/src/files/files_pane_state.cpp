/*
 * Keeps the rows of one pane in step with a folder that is fetched asynchronously, and turns
 * clicks and keys into selection changes, openings and file actions. A listing enters through
 * setListing or reset, lands in _listing and passes through _recompute, which derives _visible and
 * emits changed; clicks, arrow keys and file actions then work on that derived list. File actions
 * go to a FileWork, which reaches back into the pane through the hooks built in the constructor.
 * The constructor fetches nothing, so the pane stays pending until a listing is handed in.
 */
#include "files/files_pane_state.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/shared_future.h"
#include "files/file_operations.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/quick_look.h"

namespace pellara {

FilesPaneState::FilesPaneState(
    QString path, ViewMode mode, bool showHidden, FileSelection& selection, FilesPaneActions actions, QObject* parent)
    : QObject(parent)
    , _path(std::move(path))
    , _mode(mode)
    , _showHidden(showHidden)
    , _selection(selection)
    , _actions(std::move(actions))
    , _nav(selection, [this](bool right) { _side(right); })
{
    _tree = _newTree();
    FileOperations* operations = _actions.operations;
    if (!operations) {
        // FileWork needs its operations to outlive it. _ownOperations is declared before _ops in
        // the class, so it is destroyed after it; keep that order.
        _ownOperations = std::make_unique<FileOperations>();
        operations = _ownOperations.get();
        connect(operations, &FileOperations::message, this, [this](const QString& text) {
            if (_actions.message)
                _actions.message(text);
        });
    }
    // The hooks that capture this read the pane when they are called, so after a reset they see
    // the new folder and rows. The ones copied straight from _actions may be empty functions.
    FileWorkHooks hooks;
    hooks.folder = [this] { return _path; };
    hooks.visible = [this] { return _visible; };
    hooks.chosen = [this] { return chosen(); };
    hooks.open = _actions.open;
    hooks.openTerminal = _actions.openTerminal;
    hooks.copyPaths = _actions.copyPaths;
    hooks.preview = [this](const QStringList& paths, qsizetype index) {
        if (_actions.quickLook)
            _actions.quickLook(paths, index);
    };
    hooks.takeFocus = [this] {
        if (_actions.takeFocus)
            _actions.takeFocus();
    };
    hooks.refresh = _actions.refresh;
    if (!hooks.refresh && _actions.list) {
        // A pane with no page around it reads its folder again itself.
        hooks.refresh = [this] {
            // The one listing has two consumers: setListing shows it, and the caller waits on the
            // same result as a QFuture<void>. Sharing it avoids reading the folder twice.
            const SharedFuture<QList<FileEntry>> listed(_actions.list(_path), this);
            setListing(listed.future());
            return QFuture<void>(listed.future());
        };
    }
    hooks.message = _actions.message;
    hooks.offer = _actions.offer;
    hooks.withdraw = _actions.withdraw;
    hooks.askName = _actions.askName;
    hooks.menu = _actions.menu;
    hooks.confirm = _actions.confirm;
    _ops = std::make_unique<FileWork>(_selection, std::move(hooks), *operations);
}

std::unique_ptr<TreeExpansion> FilesPaneState::_newTree()
{
    // The loader holds its own copy of the list function. Without one, each folder reads as empty
    // at once instead of failing.
    auto loader = [list = _actions.list](const QString& p) { return list ? list(p) : readyFuture(QList<FileEntry>()); };
    return std::make_unique<TreeExpansion>(loader, [this] { _recompute(); });
}

FilesPaneState::~FilesPaneState()
{
    _nav.dispose();
}

void FilesPaneState::setListing(QFuture<QList<FileEntry>> listing)
{
    // Each request takes a new number, and only the newest may change the pane. If request 4 is
    // still loading when request 5 starts, the completion of 4 finds _generation at 5 and returns,
    // whichever ends first.
    const quint64 generation = ++_generation;
    // Read now, because the status will have changed by the time the listing arrives. It is false
    // for a first listing and after reset, which sets pending beforehand, and true after an
    // earlier result, even a failed one.
    const bool reload = _status != Status::pending;
    whenFinished(std::move(listing), this, [this, generation, reload](const QFuture<QList<FileEntry>>& done) {
        if (generation != _generation)
            return;
        try {
            _listing = resultOrError(done);
        } catch (const std::exception& error) {
            // A failed refresh drops the old rows too, so the pane does not show stale entries
            // beside an error. The tree's open folders are left alone, and the next successful
            // listing reloads them.
            _listing.clear();
            _status = Status::failed;
            _error = QString::fromUtf8(error.what());
            _recompute();
            return;
        }
        _status = Status::ready;
        _error.clear();
        // The new top-level rows are published before the open folders are read again, so they do
        // not wait for those loads.
        _recompute();
        if (reload && !_tree->openFolders().isEmpty())
            _tree->refresh();
    });
}

void FilesPaneState::reset(QString path, QFuture<QList<FileEntry>> listing)
{
    _path = std::move(path);
    // Pending must be set before setListing runs, or the new folder would count as a reload of the
    // old one.
    _status = Status::pending;
    _error.clear();
    _listing.clear();
    _tree = _newTree(); // the old tree's loads end with it
    _nav.reset();
    _ops->reset();
    // Emits changed with the listing already emptied, so the old folder's rows do not stay up
    // while the new one loads.
    _recompute();
    setListing(std::move(listing));
}

void FilesPaneState::setMode(ViewMode mode)
{
    if (mode == _mode)
        return;
    _mode = mode;
    _recompute();
}

void FilesPaneState::setShowHidden(bool show)
{
    if (show == _showHidden)
        return;
    _showHidden = show;
    _recompute();
}

void FilesPaneState::_recompute()
{
    // Hidden entries are filtered here and not when listing, so switching them on or off needs no
    // new fetch. The tree gets the flag itself because it also has to filter the children of open
    // folders.
    _visible = _mode == ViewMode::tree ? _tree->flatten(_listing, _showHidden)
                                       : (_showHidden ? _listing : withoutHidden(_listing));
    // Emitted even when the rows come out the same, since status changes are announced through
    // here as well.
    Q_EMIT changed();
}

void FilesPaneState::click(const FileEntry& entry, bool toggle, bool range)
{
    if (_actions.takeFocus)
        _actions.takeFocus();
    // A plain press on a selected item keeps the whole selection, so that a drag begun on one of
    // three selected items can carry all three.
    if (!toggle && !range && _selection.contains(entry))
        return;
    // FileSelection::click takes range before toggle, the reverse of this method's own order; both
    // are bool, so a swap would compile.
    _selection.click(_visible, entry, range, toggle);
}

void FilesPaneState::clickBackground()
{
    if (_actions.takeFocus)
        _actions.takeFocus();
    _selection.clear();
}

void FilesPaneState::openItem(const FileEntry& entry)
{
    // A viewer that was not supplied breaks out of the switch to the general open call below, so
    // the double click still has an effect.
    switch (openTargetOf(entry)) {
    case OpenTarget::imageViewer:
        if (_actions.imageViewer) {
            // The viewer gets all visible entries plus the position of this one, not just the one
            // image.
            _actions.imageViewer(_visible, _visible.indexOf(entry));
            return;
        }
        break;
    case OpenTarget::quickLook:
        if (_actions.quickLook) {
            const auto [paths, index] = QuickLook::itemsFor(_visible, { entry });
            _actions.quickLook(paths, index);
            return;
        }
        break;
    case OpenTarget::open:
        break;
    }
    if (_actions.open)
        _actions.open(entry);
}

QList<FileEntry> FilesPaneState::chosen() const
{
    // Nested entries are dropped because acting on a folder already covers its contents: with /a
    // and /a/b selected, moving /a would leave no /a/b to move.
    return withoutNested(_selection.of(_visible));
}

void FilesPaneState::_side(bool right)
{
    const QList<FileEntry> picked = chosen();
    // The arrows act on a folder only when exactly one entry is chosen. A folder selected together
    // with its own children still counts as one, since chosen() removes the children.
    const std::optional<FileEntry> subject = picked.size() == 1 ? std::optional(picked.first()) : std::nullopt;
    switch (_mode) {
    case ViewMode::tree:
        // Toggles only when the state differs from the wanted one: → on a closed folder compares
        // false with true and opens it, while → on an open one does nothing. ← works the other way
        // round.
        if (subject && subject->isDir && _tree->isOpen(*subject) != right)
            _tree->toggle(*subject);
        break;
    case ViewMode::columns:
        // Going up does not depend on the selection, unlike → below.
        if (!right) {
            if (_actions.up)
                _actions.up();
        } else if (subject && subject->isDir && _actions.open) {
            _actions.open(*subject);
        }
        break;
    case ViewMode::list:
    // KeyboardNav moves between icons itself and does not call this in icons mode.
    case ViewMode::icons:
        break;
    }
}

void FilesPaneState::run(FileAction action)
{
    _ops->run(action);
}

const QList<FilesPaneState::ActionKey>& FilesPaneState::actionKeys()
{
    static const QList<ActionKey> keys = {
        { Qt::Key_Return, Qt::NoModifier, FileAction::open, true },
        { Qt::Key_Enter, Qt::NoModifier, FileAction::open, true },
        { Qt::Key_F2, Qt::NoModifier, FileAction::rename, false },
        { Qt::Key_Delete, Qt::NoModifier, FileAction::trash, false },
        { Qt::Key_Delete, Qt::ShiftModifier, FileAction::deletePermanently, false },
        { Qt::Key_Space, Qt::NoModifier, FileAction::preview, false },
        { Qt::Key_O, Qt::ControlModifier, FileAction::open, true },
        { Qt::Key_Down, Qt::ControlModifier, FileAction::open, true },
        { Qt::Key_C, Qt::ControlModifier, FileAction::copy, true },
        { Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, FileAction::copyPath, false },
        { Qt::Key_X, Qt::ControlModifier, FileAction::cut, true },
        { Qt::Key_V, Qt::ControlModifier, FileAction::paste, true },
        { Qt::Key_A, Qt::ControlModifier, FileAction::selectAll, true },
        { Qt::Key_Z, Qt::ControlModifier, FileAction::undo, false },
        { Qt::Key_Backspace, Qt::ControlModifier, FileAction::trash, false },
        { Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, FileAction::newFolder, true },
    };
    return keys;
}

// Written by hand, not derived from actionKeys(), so a changed shortcut must be changed in both.
// An action with several keys shows one: open has four bindings and shows "Enter".
QString FilesPaneState::keyHint(FileAction action)
{
    switch (action) {
    case FileAction::open:
        return QStringLiteral("Enter");
    case FileAction::preview:
        return QStringLiteral("Espaço");
    case FileAction::rename:
        return QStringLiteral("F2");
    case FileAction::copy:
        return QStringLiteral("Ctrl+C");
    case FileAction::copyPath:
        return QStringLiteral("Ctrl+Shift+C");
    case FileAction::cut:
        return QStringLiteral("Ctrl+X");
    case FileAction::paste:
        return QStringLiteral("Ctrl+V");
    case FileAction::trash:
        return QStringLiteral("Delete");
    case FileAction::deletePermanently:
        return QStringLiteral("Shift+Delete");
    case FileAction::newFolder:
        return QStringLiteral("Ctrl+Shift+N");
    case FileAction::selectAll:
        return QStringLiteral("Ctrl+A");
    case FileAction::undo:
        return QStringLiteral("Ctrl+Z");
    // Listed instead of using a default, so that compiler switch warnings can point out a newly
    // added action.
    case FileAction::openTerminal:
    case FileAction::airdrop:
    case FileAction::newFile:
        break;
    }
    return {};
}

QList<KeyBinding> FilesPaneState::keys()
{
    QList<KeyBinding> out;
    // The action is captured by value, but this is captured as a pointer, so the bindings must not
    // be used after the pane is gone.
    for (const ActionKey& k : actionKeys())
        out.append({ k.key, k.modifiers, [this, action = k.action] { run(action); }, k.repeats });
    out.append({ Qt::Key_Backspace, Qt::NoModifier,
        [this] {
            if (_actions.back)
                _actions.back();
        },
        true });
    // Passes functions instead of the current values, so bindings made once keep following later
    // listings and mode changes.
    out.append(_nav.bindings([this] { return _visible; }, [this] { return _mode; }));
    return out;
}

} // namespace pellara

#include "moc_files_pane_state.cpp"
