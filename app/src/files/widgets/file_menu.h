#pragma once
// The files pane's context menu: its entries for what is chosen, and the trigger that opens
// it on a view's items or background.

#include "core/file_entry.h"
#include "files/file_action.h"

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QAbstractItemView;
class QMenu;

namespace pellara {

// Fills `menu` with the entries shown for this choice; each action's data is its FileAction.
void fillFileMenu(QMenu& menu, bool folderContext, bool clipboardHasPaths, int chosen);
// Pops the menu up at `position` (global) and returns at once; the future ends with the
// picked action, or none when the menu closes without one.
QFuture<std::optional<FileAction>> showFileMenu(
    QWidget* context, QPoint position, bool folderContext, bool clipboardHasPaths, int chosen);

// Opens a view's context menu: `open(global position, entry under the pointer or none)`. From
// the keyboard (the menu key, Shift+F10) it opens on the chosen entry `chosen` gives, with its
// rectangle in the viewport, or on the background when nothing is chosen.
class FileMenuTrigger : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(QPoint, const std::optional<FileEntry>&)>;
    using EntryAt = std::function<std::optional<FileEntry>(QPoint)>;
    using Chosen = std::function<std::optional<std::pair<FileEntry, QRect>>()>;
    FileMenuTrigger(QAbstractItemView* view, EntryAt entryAt, Open open, Chosen chosen = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Kept apart from the view: events still arrive while the view is being destroyed.
    QObject* _viewport;
    QObject* _view;
    EntryAt _entryAt;
    Open _open;
    Chosen _chosen;
};

} // namespace pellara
