#pragma once
// The file actions of one files pane: the dispatcher behind FilesPaneState::run, the busy
// flag, the name dialog and context menu it asks for, and the refresh and new selection
// after each operation. The operations themselves run in the page's FileOperations, which
// outlives the pane; a pane reset to another folder stops caring about what it started.

#include "core/file_entry.h"
#include "files/file_action.h"
#include "files/file_operations.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellara {

class FileSelection;

// What the actions need from the pane and the page around it.
struct FileWorkHooks {
    std::function<QString()> folder; // the pane's current folder
    std::function<QList<FileEntry>()> visible; // in list order
    std::function<QList<FileEntry>()> chosen; // selected, without nested entries
    std::function<void(const FileEntry&)> open; // the page's _open
    std::function<void(const QString&)> openTerminal;
    std::function<void(const QStringList&)> copyPaths; // puts the paths on the clipboard as text
    std::function<void(const QStringList& paths, qsizetype index)> preview;
    std::function<void()> takeFocus;
    // Fetches the current folder again without clearing the selection; ends when the pane
    // has the new listing.
    std::function<QFuture<void>()> refresh;
    std::function<void(const QString&)> message;
    // A message with one action (a button labelled `label` that runs `action`).
    std::function<void(const QString& text, const QString& label, std::function<void()> action)> offer;
    // Hides `text` when it is the message still shown.
    std::function<void(const QString& text)> withdraw;
    // The name dialog: ends with the typed name, or none when cancelled.
    std::function<QFuture<std::optional<QString>>(
        const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title)>
        askName;
    // Asks before an action that cannot be undone: ends with true only when confirmed.
    std::function<QCoro::Task<bool>(const QString& title, const QString& text, const QString& confirmText)> confirm;
    // The context menu at `position`: ends with the picked action, or none.
    std::function<QFuture<std::optional<FileAction>>(
        QPoint position, bool folderContext, bool clipboardHasPaths, int chosen)>
        menu;
};

class FileWork : public QObject {
    Q_OBJECT
public:
    // `operations` (not owned) must outlive this.
    FileWork(FileSelection& selection, FileWorkHooks hooks, FileOperations& operations, QObject* parent = nullptr);

    // An operation this pane started is still queued or running.
    bool busy() const { return _running != 0; }
    FileOperations& operations() const { return _operations; }

    // Runs one action on the chosen entries; nothing while busy.
    void run(FileAction action);
    // Waits for operation `id` with the busy flag; when it ends: a refresh, then its paths
    // selected (none after a failure).
    void _work(FileOperations::Id id);
    void _paste();
    void _create(bool isFolder);
    // Moves `paths` into the folder `target`; ignored while busy or when they hold it.
    void drop(const QStringList& paths, const FileEntry& target);
    // The context menu on an item or (with none) on the background.
    void menu(QPoint position, const std::optional<FileEntry>& on);
    // The pane shows another folder: what it started no longer selects anything there.
    void reset();

    // What a drag carries: every chosen path when the dragged item is selected, else its own.
    static QStringList dragPaths(const QStringList& chosen, bool draggedSelected, const QString& dragged);
    QStringList chosenPaths() const;
    // "1 item para copiar. …" and its plural and cut forms.
    static QString clipboardMessage(qsizetype count, bool cut);
    // The question before a permanent deletion: "Excluir permanentemente “nome”?" or
    // "Excluir permanentemente 3 itens?".
    static QString eraseQuestion(const QList<FileEntry>& chosen);
    // "“nome” movido para a Lixeira" or "3 itens movidos para a Lixeira".
    static QString trashedMessage(const QList<FileEntry>& trashed);

Q_SIGNALS:
    // An operation of this pane has ended, been refreshed and its result selected.
    void worked();

private:
    void _show(const QString& message) const;
    void _focus() const;
    void _finished(FileOperations::Id id, const QStringList& select);
    void _erase(const QList<FileEntry>& chosen);
    void _offerUndo(FileOperations::Id id, const QList<FileEntry>& trashed);

    FileSelection& _selection;
    FileWorkHooks _hooks;
    FileOperations& _operations;
    FileOperations::Id _running = 0;
    // This pane's newest Trash and what it moved, for its message with "Desfazer".
    FileOperations::Id _trashing = 0;
    QList<FileEntry> _trashed;
};

} // namespace pellara
