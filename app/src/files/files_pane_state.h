#pragma once
// The state of one files pane: the listing it shows, the visible list in drawing order,
// the tree of tree mode, the keyboard navigator, and the rules of clicks and keys.
// The page keeps one pane and resets it for every tab and every folder.

#include "core/file_entry.h"
#include "files/file_action.h"
#include "files/file_work.h"
#include "files/keyboard_nav.h"
#include "files/tree_expansion.h"
#include "files/view_mode.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>

namespace pellara {

class FileOperations;
class FileSelection;

// What the pane calls outside itself.
struct FilesPaneActions {
    std::function<void(const FileEntry&)> open; // the page's _open
    std::function<void()> up;
    std::function<void()> back; // the page's history
    std::function<QFuture<QList<FileEntry>>(const QString&)> list; // for tree folders
    std::function<void(const QList<FileEntry>& list, qsizetype index)> imageViewer;
    std::function<void(const QStringList& paths, qsizetype index)> quickLook;
    std::function<void()> takeFocus;
    // For the file actions: the page's operations queue (not owned; without one the pane
    // keeps its own), refresh (without one the pane lists its folder again through `list`),
    // terminal, name dialog, context menu and messages.
    FileOperations* operations = nullptr;
    std::function<QFuture<void>()> refresh;
    std::function<void(const QString&)> openTerminal;
    std::function<void(const QStringList&)> copyPaths; // to the system clipboard, as text
    decltype(FileWorkHooks::askName) askName;
    decltype(FileWorkHooks::menu) menu;
    decltype(FileWorkHooks::confirm) confirm;
    std::function<void(const QString&)> message;
    decltype(FileWorkHooks::offer) offer;
    decltype(FileWorkHooks::withdraw) withdraw;
};

class FilesPaneState : public QObject {
    Q_OBJECT
public:
    enum class Status { pending, failed, ready };

    FilesPaneState(QString path, ViewMode mode, bool showHidden, FileSelection& selection, FilesPaneActions actions,
        QObject* parent = nullptr);
    ~FilesPaneState() override;

    const QString& path() const { return _path; }
    ViewMode mode() const { return _mode; }
    bool showHidden() const { return _showHidden; }
    Status status() const { return _status; }
    const QString& error() const { return _error; }
    const QList<FileEntry>& listing() const { return _listing; }
    // What is drawn, in drawing order (the flattened tree in tree mode).
    const QList<FileEntry>& visible() const { return _visible; }
    FileSelection& selection() const { return _selection; }
    TreeExpansion& tree() { return *_tree; }
    KeyboardNav& nav() { return _nav; }

    // A new pending listing of this pane's folder. While it is pending the last rows stay;
    // when it arrives for a pane that had rows, open tree folders are reloaded.
    void setListing(QFuture<QList<FileEntry>> listing);
    // Another folder (or tab): pending with `listing`, no open tree folders, no keyboard
    // cursor, and the operations started before no longer select anything here.
    void reset(QString path, QFuture<QList<FileEntry>> listing);
    void setMode(ViewMode mode);
    void setShowHidden(bool show);

    // Primary-button press on an item; `toggle` is the Ctrl key, `range` Shift.
    void click(const FileEntry& entry, bool toggle, bool range);
    // Click on the background.
    void clickBackground();
    // Double click.
    void openItem(const FileEntry& entry);
    // ← and → outside the icons grid.
    void _side(bool right);
    // The chosen entries: selected, in visible order, without those inside a chosen folder.
    QList<FileEntry> chosen() const;
    // Runs a file action on the chosen entries.
    void run(FileAction action);
    // The file actions, their busy flag, drops and context menu.
    FileWork& ops() { return *_ops; }
    // The pane's shortcuts: the file actions, then the arrow keys.
    QList<KeyBinding> keys();

    // The file-action rows of the pane's shortcut table.
    struct ActionKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        FileAction action;
        bool repeats;
    };
    static const QList<ActionKey>& actionKeys();
    // The key shown beside an action in the menus ("F2", "Shift+Delete"), written out in
    // Portuguese where it has a name; empty when the action has no key.
    static QString keyHint(FileAction action);

Q_SIGNALS:
    // The visible list or the status changed.
    void changed();

private:
    void _recompute();
    std::unique_ptr<TreeExpansion> _newTree();

    QString _path;
    ViewMode _mode;
    bool _showHidden;
    FileSelection& _selection;
    FilesPaneActions _actions;
    Status _status = Status::pending;
    QString _error;
    QList<FileEntry> _listing;
    QList<FileEntry> _visible;
    std::unique_ptr<TreeExpansion> _tree;
    KeyboardNav _nav;
    quint64 _generation = 0;
    std::unique_ptr<FileOperations> _ownOperations; // when the page gives none
    std::unique_ptr<FileWork> _ops;
};

} // namespace pellara
