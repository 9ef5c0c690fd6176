/*
 * Builds the Trash screen and keeps it in step with a TrashPageState that it only refers to.
 * Clicks go to the state, directly for restoring and reloading, or after a confirmation for
 * erasing and emptying. The state answers with its changed signal, on which _render refreshes the
 * frame and model and _updateButtons decides what may be clicked. The confirmed actions wait in
 * detached coroutines that may outlive the page, so they hold guarded pointers and copies instead
 * of the page's members.
 */
#include "trash/widgets/trash_page.h"

#include "core/item_count.h"
#include "core/async.h"
#include "trash/trash_page_state.h"
#include "trash/widgets/trash_model.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>

namespace pellara {

namespace {

QString countOf(qsizetype n)
{
    return itemCount(n);
}

} // namespace

TrashPage::TrashPage(TrashPageState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Lixeira"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(24, 18, 24, 8);
    head->setSpacing(8);
    head->addWidget(titleLabel(QStringLiteral("Lixeira"), this));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    _restore = new PageButton(
        PageButton::Style::filled, QStringLiteral("Restaurar"), QStringLiteral("restore_from_trash"), this);
    _erase = new PageButton(PageButton::Style::outlined, QStringLiteral("Excluir permanentemente"),
        QStringLiteral("delete_forever"), this);
    _empty = new PageButton(
        PageButton::Style::outlined, QStringLiteral("Esvaziar lixeira"), QStringLiteral("delete_sweep"), this);
    auto* reload = new IconButton(QStringLiteral("refresh"), QStringLiteral("Atualizar"), this);
    connect(_restore, &QPushButton::clicked, this, &TrashPage::_restoreChosen);
    connect(_erase, &QPushButton::clicked, this, &TrashPage::_confirmErase);
    connect(_empty, &QPushButton::clicked, this, &TrashPage::_confirmEmpty);
    connect(reload, &QPushButton::clicked, this, [this] { _state.load(); });
    actions->addWidget(_restore);
    actions->addWidget(_erase);
    actions->addWidget(_empty);
    actions->addWidget(reload);
    actions->addStretch(1);
    head->addLayout(actions);
    _problems = mutedLabel(QString(), this);
    _problems->setWordWrap(true);
    _problems->setAccessibleName(QStringLiteral("Lixeiras não lidas"));
    _problems->setVisible(false);
    head->addWidget(_problems);
    root->addLayout(head);

    _frame = new PageFrame(this);
    _frame->setEmpty(QStringLiteral("A Lixeira está vazia"), QStringLiteral("delete"),
        QStringLiteral("O que você mover para a Lixeira aparece aqui."));
    _model = new TrashModel(this);
    _view = new QTreeView(_frame);
    _view->setAccessibleName(QStringLiteral("Itens na Lixeira"));
    _view->setModel(_model);
    _view->setRootIsDecorated(false);
    // Uniform heights let the view measure one row instead of each; the model's size hint for the
    // name column supplies the 30.
    _view->setUniformRowHeights(true);
    _view->setAllColumnsShowFocus(true);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _view->setSelectionBehavior(QAbstractItemView::SelectRows);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the last section not stretching, name and folder share the spare width, while date and
    // size stay as wide as their contents.
    _view->header()->setStretchLastSection(false);
    _view->header()->setSectionResizeMode(TrashModel::name, QHeaderView::Stretch);
    _view->header()->setSectionResizeMode(TrashModel::folder, QHeaderView::Stretch);
    _view->header()->setSectionResizeMode(TrashModel::deleted, QHeaderView::ResizeToContents);
    _view->header()->setSectionResizeMode(TrashModel::size, QHeaderView::ResizeToContents);
    _frame->addWidget(_view);
    // The selection model comes into being with setModel, so this connection must follow it.
    // Setting another model later would bring a new selection model, and the buttons would stop
    // following the selection.
    connect(_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TrashPage::_updateButtons);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 12);
    body->addWidget(_frame);
    root->addLayout(body, 1);

    // Both signals are connected before open(), so anything the load emits straight away is
    // received. The explicit _render() afterwards draws the current state even if nothing was
    // emitted yet.
    connect(&_state, &TrashPageState::changed, this, &TrashPage::_render);
    connect(&_state, &TrashPageState::said, this, [](const QString& text) { MessageBar::instance().show(text); });
    _state.open();
    _render();
}

QString TrashPage::shownState() const
{
    return _frame->faceName("pending", "empty", "message", "list");
}

QString TrashPage::message() const
{
    return _frame->message();
}

QList<TrashedItem> TrashPage::chosen() const
{
    // selectedRows() gives one index per row rather than one per cell, so an item is not repeated
    // for each column. The items are copied, which keeps the result usable after a reload resets
    // the model.
    QList<TrashedItem> out;
    for (const QModelIndex& row : _view->selectionModel()->selectedRows())
        out.append(_model->item(row.row()));
    return out;
}

void TrashPage::_render()
{
    const QStringList& problems = _state.problems();
    _problems->setText(problems.join(QLatin1Char('\n')));
    _problems->setVisible(_state.state() == LoadState::ready && !problems.isEmpty());
    // While a reload is pending and rows are on show, the frame and model are left alone, so the
    // list does not vanish and come back. With 5 rows and a pending load this block is skipped;
    // with 0 rows it runs and the frame shows the pending state.
    if (_state.state() != LoadState::pending || _model->rowCount() == 0) {
        if (_frame->showLoad(_state.state(), _state.error())) {
            _model->setItems(_state.items());
            if (_state.items().isEmpty())
                _frame->showEmpty();
            else
                _frame->showContent(_view);
        }
    }
    // This must run after setItems: a model reset clears the selection without emitting
    // selectionChanged, so the buttons would otherwise stay enabled for rows no longer chosen. It
    // is also needed when the block above was skipped, to disable them during a reload.
    _updateButtons();
}

void TrashPage::_updateButtons()
{
    // Old rows can still be visible and selected during a reload, so being idle requires a ready
    // state as well as no running action.
    const bool idle = !_state.busy() && _state.state() == LoadState::ready;
    const bool anyChosen = _view->selectionModel()->hasSelection();
    _restore->setEnabled(idle && anyChosen);
    _erase->setEnabled(idle && anyChosen);
    // Emptying depends on the state's items, not on the selection.
    _empty->setEnabled(idle && !_state.items().isEmpty());
}

void TrashPage::_restoreChosen()
{
    const QList<TrashedItem> items = chosen();
    if (!items.isEmpty())
        detach(_state.restore(items));
}

void TrashPage::_confirmErase()
{
    const QList<TrashedItem> items = chosen();
    if (items.isEmpty())
        return;
    // A single item is named in the question, while several are given as a count.
    const QString what = items.size() == 1 ? QStringLiteral("“") + items.constFirst().name() + QStringLiteral("”")
                                           : countOf(items.size());
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, whereas captures would stay in the temporary closure, which is gone
    // by the time the dialog is answered.
    detach([](QPointer<TrashPage> page, QPointer<TrashPageState> state, QList<TrashedItem> items,
               QString what) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Excluir permanentemente %1?").arg(what),
            QStringLiteral("Não será possível desfazer."), QStringLiteral("Excluir permanentemente"));
        // The state is checked after the wait because it may have been destroyed meanwhile. The
        // items are those chosen when the question was asked, whatever is selected now.
        if (ok && state)
            co_await state->erase(std::move(items));
    }(this, &_state, items, what));
}

void TrashPage::_confirmEmpty()
{
    // The count serves only to word the question; empty() is given neither a count nor a list.
    const qsizetype count = _state.items().size();
    detach([](QPointer<TrashPage> page, QPointer<TrashPageState> state, qsizetype count) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Esvaziar a lixeira?"),
            count == 1 ? QStringLiteral("1 item será excluído para sempre.")
                       : QStringLiteral("%1 itens serão excluídos para sempre.").arg(count),
            QStringLiteral("Esvaziar lixeira"));
        if (ok && state)
            co_await state->empty();
    }(this, &_state, count));
}

} // namespace pellara

#include "moc_trash_page.cpp"
