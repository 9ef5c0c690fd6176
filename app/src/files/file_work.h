#pragma once
// The file actions of one files pane: the dispatcher behind FilesPaneState::_run, the busy
// flag, and the transfers, pastes, creations and drops with their undo entries, messages,
// refresh and new selection.

#include "core/file_entry.h"
#include "files/file_action.h"

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace pellara {

class FileClipboard;
class FileSelection;
class UndoStack;

// What the actions need from the pane and the page around it.
struct FileWorkHooks {
    std::function<QString()> folder; // the pane's current folder
    std::function<QList<FileEntry>()> visible; // in list order
    std::function<QList<FileEntry>()> chosen; // selected, without nested entries
    std::function<void(const FileEntry&)> open; // the page's _open
    std::function<void(const QString&)> openTerminal;
    std::function<void(const QStringList& paths, qsizetype index)> preview;
    std::function<void()> takeFocus;
    // Fetches the current folder again without clearing the selection.
    std::function<QFuture<void>()> refresh;
    std::function<void(const QString&)> message;
    // The name dialog: the typed name, or none when cancelled.
    std::function<std::optional<QString>(
        const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title)>
        askName;
    // The context menu at `position`: the picked action, or none.
    std::function<std::optional<FileAction>(QPoint position, bool folderContext, bool clipboardHasPaths, int chosen)>
        menu;
};

class FileWork : public QObject {
    Q_OBJECT
public:
    FileWork(FileSelection& selection, FileWorkHooks hooks, FileClipboard& clipboard, UndoStack& undo,
        QObject* parent = nullptr);
    // The process-wide clipboard and undo history.
    FileWork(FileSelection& selection, FileWorkHooks hooks, QObject* parent = nullptr);

    bool busy() const { return _busy; }

    // Runs one action on the chosen entries; nothing while busy.
    void run(FileAction action);
    // Runs one operation with the busy flag; then shows its failure, refreshes and selects
    // the paths it gave (none after a failure).
    void _work(std::function<QFuture<QStringList>()> operation);
    // Pastes each path into `destination` in order; the steps done are pushed as one undo
    // entry, also when an item fails (the rest is then left alone).
    QFuture<QStringList> _transfer(const QStringList& paths, const QString& destination, bool move);
    void _paste();
    void _create(bool isFolder);
    // Moves `paths` into the folder `target`; ignored while busy or when they hold it.
    void _drop(const QStringList& paths, const FileEntry& target);
    // The context menu on an item or (with none) on the background.
    void _menu(QPoint position, const std::optional<FileEntry>& on);

    // What a drag carries: every chosen path when the dragged item is selected, else its own.
    static QStringList dragPaths(const QStringList& chosen, bool draggedSelected, const QString& dragged);
    QStringList chosenPaths() const;
    // "1 item para copiar. …" and its plural and cut forms.
    static QString clipboardMessage(qsizetype count, bool cut);

Q_SIGNALS:
    // An operation of _work has finished, with its refresh and selection.
    void worked();

private:
    void _show(const QString& message) const;
    QFuture<QStringList> _transferCounting(
        const QStringList& paths, const QString& destination, bool move, std::shared_ptr<qsizetype> done);

    FileSelection& _selection;
    FileWorkHooks _hooks;
    FileClipboard& _clipboard;
    UndoStack& _undo;
    bool _busy = false;
};

} // namespace pellara
