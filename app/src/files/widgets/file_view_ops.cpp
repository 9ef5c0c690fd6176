/*
 * Ties a file view to the pane's state for dragging, dropping and the context menu. One hit test,
 * entryAt, turns a point into an entry and its rectangle and serves both the drag hooks and the
 * menu. The lambdas hold the view by pointer and the state by reference, so the state must outlive
 * the view.
 */
#include "files/widgets/file_view_ops.h"

#include "files/file_selection.h"
#include "files/file_work.h"
#include "files/files_pane_state.h"
#include "files/widgets/file_menu.h"
#include "ui/draggable_entry.h"

#include <QAbstractItemView>

namespace pellara {

void installFileOps(QAbstractItemView* view, FilesPaneState& state)
{
    auto entryAt = [view, &state](QPoint pos) -> std::optional<std::pair<FileEntry, QRect>> {
        const QModelIndex index = view->indexAt(pos);
        // The view's rows come from the model and visible() from the state; the row check keeps
        // at() in range if the two differ for a moment.
        if (!index.isValid() || index.row() >= state.visible().size())
            return std::nullopt;
        return std::pair { state.visible().at(index.row()), view->visualRect(index) };
    };
    DragHooks hooks;
    hooks.entryAt = entryAt;
    hooks.payload = [&state](const FileEntry& entry) {
        QStringList chosen;
        for (const FileEntry& e : state.chosen())
            chosen.append(e.path);
        return FileWork::dragPaths(chosen, state.selection().contains(entry), entry.path);
    };
    auto* drags = new DraggableEntry(view, std::move(hooks));
    QObject::connect(drags, &DraggableEntry::dropped, &state.ops(),
        [&state](const QStringList& paths, const FileEntry& target) { state.ops().drop(paths, target); });
    new FileMenuTrigger(
        view,
        [entryAt](QPoint pos) -> std::optional<FileEntry> {
            if (const auto hit = entryAt(pos))
                return hit->first;
            return std::nullopt;
        },
        [&state](QPoint global, const std::optional<FileEntry>& on) { state.ops().menu(global, on); },
        [view, &state]() -> std::optional<std::pair<FileEntry, QRect>> {
            const QList<FileEntry>& shown = state.visible();
            // Row i of visible() is taken as row i of the model, so both must keep one order; the
            // topmost chosen entry wins.
            for (qsizetype i = 0; i < shown.size(); ++i)
                if (state.selection().contains(shown.at(i)))
                    return std::pair { shown.at(i), view->visualRect(view->model()->index(int(i), 0)) };
            return std::nullopt;
        });
}

} // namespace pellara
