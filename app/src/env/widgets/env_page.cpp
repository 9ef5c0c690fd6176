/*
 * Draws the variables and the PATH tab from EnvPageState and sends what the user does back to it.
 * Clicks call the state, whose variablesChanged and tabChanged signals lead to _renderRows and
 * _renderTab; the page keeps no copy of the data besides what its rows hold. Rows are rebuilt
 * whole on each change, so nothing may hold on to an EnvRow across one. Dialogs run as detached
 * coroutines that can outlast the page, which is why they work on copies and QPointers.
 */
#include "env/widgets/env_page.h"

#include "core/async.h"
#include "env/env_page_state.h"
#include "env/widgets/env_dialog.h"
#include "env/widgets/env_row.h"
#include "env/widgets/path_view.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pellara {

// The state is held by reference and must outlive the page.
EnvPage::EnvPage(EnvPageState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Variáveis de ambiente"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 12);
    root->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    _variablesChip = new Chip(QStringLiteral("Variáveis"), this);
    _pathChip = new Chip(QStringLiteral("PATH"), this);
    _refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Ler os arquivos de novo"), this);
    _new = new PageButton(PageButton::Style::filled, QStringLiteral("Nova variável"), QStringLiteral("add"), this);
    top->addWidget(_variablesChip);
    top->addWidget(_pathChip);
    top->addStretch(1);
    top->addWidget(_refresh);
    top->addWidget(_new);
    root->addLayout(top);

    _frame = new PageFrame(this);
    _frame->setEmpty(_state.emptyText());
    root->addWidget(_frame, 1);

    _footnote = mutedLabel(
        QStringLiteral("Antes de cada alteração, o arquivo de antes é copiado para ") + _state.store().backupFolder(),
        this, 11);
    _footnote->setWordWrap(true);
    root->addWidget(_footnote);

    connect(_variablesChip, &QPushButton::clicked, this, [this] { _state.setPathTab(false); });
    connect(_pathChip, &QPushButton::clicked, this, [this] { _state.setPathTab(true); });
    // The files are read again on either tab, the PATH only while its tab is shown.
    connect(_refresh, &QPushButton::clicked, this, [this] {
        detach(_state.load());
        if (_state.pathTab())
            detach(_state.loadPath());
    });
    connect(_new, &QPushButton::clicked, this, &EnvPage::_new_);
    connect(&_state, &EnvPageState::variablesChanged, this, &EnvPage::_renderRows);
    connect(&_state, &EnvPageState::tabChanged, this, &EnvPage::_renderTab);
    connect(&_state, &EnvPageState::notice, this, [](const QString& text) { MessageBar::instance().show(text); });

    // A page starts on the variables, read afresh.
    _state.setPathTab(false);
    // Drawn directly, without counting on setPathTab to signal when the tab was already the right
    // one. The rows come first, so that _renderTab has content to show; the load that follows
    // redraws through variablesChanged.
    _renderRows();
    _renderTab();
    detach(_state.load());
}

// Looks the rows up in the current content instead of keeping a list, so it cannot return rows of
// an earlier rendering. Empty when there is no content yet.
QList<EnvRow*> EnvPage::rows() const
{
    return _frame->scrolled() ? _frame->scrolled()->findChildren<EnvRow*>() : QList<EnvRow*>();
}

// The same name may stand in several files or lines; the first row created wins. Null when there
// is none.
EnvRow* EnvPage::row(const QString& name) const
{
    for (EnvRow* r : rows())
        if (r->var().name == name)
            return r;
    return nullptr;
}

QString EnvPage::shownState() const
{
    if (_state.pathTab())
        return QStringLiteral("path");
    // On this tab only the empty face is told apart; the other faces all count as "list".
    return _frame->faceName("list", "empty", "list", "list");
}

QString EnvPage::footnote() const
{
    return _footnote->text();
}

void EnvPage::_renderTab()
{
    const bool path = _state.pathTab();
    _variablesChip->setChecked(!path);
    _pathChip->setChecked(path);
    _new->setVisible(!path);
    if (path) {
        // Built when the tab is shown, so the PATH is asked for again each time.
        if (!_pathView)
            _pathView = new PathView(_state, _frame);
        // The path view takes the place of the rows in the same frame; the rows' content is not
        // rebuilt for it.
        _frame->showContent(_pathView);
        return;
    }
    // Leaving the tab drops the view instead of hiding it. The pointer is cleared in the same
    // step, since the test above and pathView() take null to mean there is no view.
    discardLater(_pathView);
    _pathView = nullptr;
    _showVariables();
}

void EnvPage::_showVariables()
{
    if (_state.variables().isEmpty())
        _frame->showEmpty();
    else
        _frame->showContent();
}

void EnvPage::_renderRows()
{
    // Read before the old content is replaced and put back once the new rows are in, so a change
    // to one variable need not send the list to its top. setValue clamps, so an offset beyond a
    // shorter list does no harm.
    const int scrolled = _frame->scrollArea()->verticalScrollBar()->value();
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(0);
    // Each row gets its own copy of these callbacks and calls them with its variable, so a row
    // needs to know neither page nor state.
    EnvRowActions actions;
    actions.edit = [this](const EnvVar& v) { _edit(v); };
    actions.remove = [this](const EnvVar& v) { _remove(v); };
    actions.toApps = [this](const EnvVar& v) { detach(_state.toApps(v)); };
    actions.toggle = [this](const EnvVar& v, bool on) { detach(_state.toggle(v, on)); };
    // Dividers go between rows only: three variables get two.
    bool first = true;
    for (const EnvVar& var : _state.variables()) {
        if (!first)
            list->addWidget(new Divider(content));
        first = false;
        list->addWidget(new EnvRow(var, actions, content));
    }
    list->addStretch(1);
    _frame->setScrolled(content);
    _frame->scrollArea()->verticalScrollBar()->setValue(scrolled);
    // While the PATH tab is up the rows are renewed in the background; switching the face here
    // would pull the user away from the PATH.
    if (!_state.pathTab())
        _showVariables();
}

void EnvPage::_new_()
{
    // The coroutine takes everything as parameters and captures nothing: the lambda object dies at
    // the end of this statement, while parameters live in the coroutine's frame. The QPointers
    // turn null if page or state is deleted while the dialog is open.
    detach([](QPointer<EnvPage> page, QPointer<EnvPageState> state, EnvDialogFiles files) -> QCoro::Task<> {
        const std::optional<EnvDialogResult> result = co_await askEnvVar(page, std::nullopt, std::move(files));
        // No result means cancelled, and a null state means there is nothing left to write
        // through.
        if (result && state)
            co_await state->add(result->file, result->name, result->raw);
    }(this, &_state, _state.targets().dialogFiles));
}

void EnvPage::_edit(const EnvVar& var)
{
    // The variable is copied, because the reference belongs to a row that a rendering may delete
    // while the dialog is open. update gets this copy as it was before the edit.
    detach([](QPointer<EnvPage> page, QPointer<EnvPageState> state, EnvVar var) -> QCoro::Task<> {
        const std::optional<EnvDialogResult> result = co_await askEnvVar(page, var);
        // The variable stays in its own file.
        if (result && state)
            co_await state->update(var, result->name, result->raw);
    }(this, &_state, var));
}

void EnvPage::_remove(const EnvVar& var)
{
    // Built before the coroutine starts, so nothing has to be read from the page after the wait.
    // Both places are filled by one arg call, so a "%2" inside a file name would stay as it is.
    const QString text = QStringLiteral("A linha sai do %1. Uma cópia do arquivo de antes fica em %2.")
                             .arg(var.file, _state.store().backupFolder());
    detach([](QPointer<EnvPage> page, QPointer<EnvPageState> state, EnvVar var, QString text) -> QCoro::Task<> {
        const bool ok = co_await confirm(
            page, QStringLiteral("Apagar ") + var.name + QLatin1Char('?'), text, QStringLiteral("Apagar"));
        // Both conditions are checked after the wait: the user agreed, and the state still exists.
        if (ok && state)
            co_await state->remove(var);
    }(this, &_state, var, text));
}

} // namespace pellara

#include "moc_env_page.cpp"
