/*
 * Builds the context menu for the number of chosen entries and reports the pick through a future.
 * The trigger filters a view's context menu events and passes a global position and perhaps an
 * entry to its callback, which can then show the menu. Each menu action carries its FileAction as
 * an integer, which links filling the menu to reading the answer. The menu deletes itself after it
 * hides.
 */
#include "files/widgets/file_menu.h"

#include "core/async.h"
#include "files/files_pane_state.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPromise>

namespace pellara {

namespace {

struct Entry {
    // Read as UTF-8 when the menu is filled, since labels hold accented letters.
    const char* label;
    FileAction action;
};

} // namespace

void fillFileMenu(QMenu& menu, bool folderContext, bool clipboardHasPaths, int chosen)
{
    // With 3 chosen, only some is true: copying and trashing are offered, but not opening or
    // renaming. With 0 the entries for the folder itself appear instead.
    const bool one = chosen == 1;
    const bool some = chosen >= 1;
    const bool none = chosen == 0;
    auto add = [&menu](bool shown, const Entry& e) {
        if (!shown)
            return;
        QString text = QString::fromUtf8(e.label);
        // QMenu draws what follows a tab in its shortcut column; it is only text and binds no key.
        if (const QString hint = FilesPaneState::keyHint(e.action); !hint.isEmpty())
            text += u'\t' + hint;
        QAction* action = menu.addAction(text);
        action->setData(int(e.action));
    };
    add(one, { "Abrir", FileAction::open });
    add(folderContext || one, { "Abrir no terminal", FileAction::openTerminal });
    add(some, { "Pré-visualizar", FileAction::preview });
#ifdef Q_OS_MACOS
    add(some, { "Enviar por AirDrop", FileAction::airdrop });
#endif
    add(one, { "Renomear", FileAction::rename });
    add(some, { "Copiar", FileAction::copy });
    add(true, { "Copiar caminho", FileAction::copyPath });
    add(some, { "Recortar", FileAction::cut });
    add(some, { "Mover para a Lixeira", FileAction::trash });
    add(some, { "Excluir permanentemente", FileAction::deletePermanently });
    if (some)
        menu.addSeparator();
    add(none, { "Nova pasta", FileAction::newFolder });
    add(none, { "Novo arquivo", FileAction::newFile });
    add(clipboardHasPaths, { "Colar", FileAction::paste });
    add(none, { "Selecionar tudo", FileAction::selectAll });
}

QFuture<std::optional<FileAction>> showFileMenu(
    QWidget* context, QPoint position, bool folderContext, bool clipboardHasPaths, int chosen)
{
    auto* menu = new QMenu(context);
    menu->setAccessibleName(QStringLiteral("Ações do arquivo"));
    fillFileMenu(*menu, folderContext, clipboardHasPaths, chosen);
    if (menu->isEmpty()) {
        delete menu;
        return readyFuture(std::optional<FileAction>());
    }
    // Shared because QPromise cannot be copied and both handlers below need it. If the menu is
    // destroyed with its parent before answering, the last reference goes too and the future ends
    // cancelled.
    auto promise = std::make_shared<QPromise<std::optional<FileAction>>>();
    promise->start();
    QFuture<std::optional<FileAction>> picked = promise->future();
    QObject::connect(menu, &QMenu::triggered, menu, [promise](QAction* action) {
        // A promise takes one answer here, and an action without data stands for no FileAction.
        if (promise->future().isFinished() || !action->data().isValid())
            return;
        promise->addResult(FileAction(action->data().toInt()));
        promise->finish();
    });
    // A picked entry is reported after the menu has hidden: the answer "none" waits a turn.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, promise] {
        // With the menu as context, the queued call is dropped if the menu dies first.
        QMetaObject::invokeMethod(
            menu,
            [menu, promise] {
                if (!promise->future().isFinished()) {
                    promise->addResult(std::nullopt);
                    promise->finish();
                }
                menu->deleteLater();
            },
            Qt::QueuedConnection);
    });
    // popup() returns at once, unlike exec(), so the caller gets the future while the menu is
    // still open.
    menu->popup(position);
    return picked;
}

FileMenuTrigger::FileMenuTrigger(QAbstractItemView* view, EntryAt entryAt, Open open, Chosen chosen)
    : QObject(view)
    , _viewport(view->viewport())
    , _view(view)
    , _entryAt(std::move(entryAt))
    , _open(std::move(open))
    , _chosen(std::move(chosen))
{
    // Both are watched because a right-click reaches the viewport, while the menu key goes to the
    // view that has the focus.
    _viewport->installEventFilter(this);
    view->installEventFilter(this);
}

bool FileMenuTrigger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        auto* viewport = static_cast<QWidget*>(_viewport);
        const auto chosen = _chosen ? _chosen() : std::nullopt;
        const QRect shown = viewport->rect();
        // The chosen rectangle must be in viewport coordinates. One scrolled out of sight, say at
        // y 500 in a viewport 300 high, does not intersect, so the menu opens at the viewport's
        // centre.
        const QPoint at = chosen && shown.intersects(chosen->second) ? chosen->second.center() : shown.center();
        if (_open)
            _open(viewport->mapToGlobal(at), chosen ? std::optional(chosen->first) : std::nullopt);
        // Consumed even without a callback, so the view's own handling does not follow.
        return true;
    }
    if (watched == _viewport && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // pos() is relative to the viewport, as the lookup of the entry needs, while the menu is
        // placed by the global position.
        if (_open)
            _open(e->globalPos(), _entryAt ? _entryAt(e->pos()) : std::nullopt);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellara

#include "moc_file_menu.cpp"
