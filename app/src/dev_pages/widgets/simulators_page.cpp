#include "dev_pages/widgets/simulators_page.h"

#include "core/async.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/dev_rows.h"
#include "ui/confirm_dialog.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellara {

SimulatorsPage::SimulatorsPage(SimulatorsState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Simuladores"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    root->addWidget(_stack);

    _pending = loadingPane(_stack);
    _stack->addWidget(_pending);

    _message = new CenteredMessage(QString(), _stack);
    _stack->addWidget(_message);

    // No runtimes (always so without the simulator tools): a calm, centred statement.
    _empty = new QWidget(_stack);
    auto* empty = new QVBoxLayout(_empty);
    empty->addStretch(1);
    auto* icon = new QLabel(_empty);
    icon->setAlignment(Qt::AlignCenter);
    auto paintIcon = [icon] {
        icon->setPixmap(materialPixmap(
            QStringLiteral("devices_other"), Theme::instance().scheme().outline, 48, icon->devicePixelRatioF()));
    };
    connect(&Theme::instance(), &Theme::changed, icon, paintIcon);
    paintIcon();
    empty->addWidget(icon);
    auto* text
        = new CenteredMessage(QStringLiteral("Nenhum runtime de simulador encontrado (Xcode instalado?)."), _empty);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setMargin(8);
    QFont emphasis = text->font();
    emphasis.setPixelSize(15);
    emphasis.setWeight(QFont::Medium);
    text->setFont(emphasis);
    empty->addWidget(text);
    auto* hint = mutedLabel(
        QStringLiteral("Os runtimes aparecem aqui, com o espaço que ocupam, quando as ferramentas de simulador estão "
                       "instaladas."),
        _empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    empty->addWidget(hint);
    empty->addStretch(1);
    empty->setContentsMargins(48, 0, 48, 0);
    _stack->addWidget(_empty);

    _scroll = pageScrollArea(_stack);
    _stack->addWidget(_scroll);

    connect(&_state, &SimulatorsState::changed, this, &SimulatorsPage::_render);
    connect(&_state, &SimulatorsState::notice, this, [](const QString& text) { MessageBar::instance().show(text); });
    _state.open();
    _render();
}

QString SimulatorsPage::shownState() const
{
    QWidget* shown = _stack->currentWidget();
    if (shown == _pending)
        return QStringLiteral("pending");
    if (shown == _message)
        return QStringLiteral("message");
    return shown == _empty ? QStringLiteral("empty") : QStringLiteral("list");
}

QString SimulatorsPage::message() const
{
    if (_stack->currentWidget() == _empty)
        return _empty->findChild<QLabel*>(QStringLiteral("emptyText"))->text();
    return _message->text();
}

QList<InfoRow*> SimulatorsPage::rows() const
{
    return _scroll->widget() ? _scroll->widget()->findChildren<InfoRow*>() : QList<InfoRow*>();
}

QList<IconButton*> SimulatorsPage::deleteButtons() const
{
    return _scroll->widget() ? _scroll->widget()->findChildren<IconButton*>() : QList<IconButton*>();
}

void SimulatorsPage::_render()
{
    switch (_state.state()) {
    case LoadState::pending:
        _stack->setCurrentWidget(_pending);
        return;
    case LoadState::failed:
        _message->setText(QStringLiteral("Engine indisponível: ") + _state.error());
        _stack->setCurrentWidget(_message);
        return;
    case LoadState::ready:
        break;
    }
    if (_state.runtimes().isEmpty()) {
        _stack->setCurrentWidget(_empty);
        return;
    }
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 18, 24, 24);
    list->setSpacing(2);
    list->addWidget(titleLabel(QStringLiteral("Simuladores"), content));
    list->addSpacing(6);
    for (const SimRuntime& runtime : _state.runtimes()) {
        auto* row
            = new InfoRow(SimulatorsState::title(runtime), SimulatorsState::subtitle(runtime), QString(), content);
        auto* remove = new IconButton(QStringLiteral("delete"), QStringLiteral("Apagar runtime"), row);
        remove->setEnabled(runtime.deletable);
        connect(remove, &QPushButton::clicked, this, [this, runtime] { _confirmDelete(runtime); });
        row->addTrailing(remove);
        list->addWidget(row);
    }
    list->addStretch(1);
    discardLater(_scroll->takeWidget());
    _scroll->setWidget(content);
    _stack->setCurrentWidget(_scroll);
}

void SimulatorsPage::_confirmDelete(const SimRuntime& runtime)
{
    detach([](QPointer<SimulatorsPage> page, QPointer<SimulatorsState> state, SimRuntime runtime) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Apagar runtime?"), SimulatorsState::confirmText(runtime),
            QStringLiteral("Confirmar"));
        if (ok && state)
            co_await state->_delete(runtime);
    }(this, &_state, runtime));
}

} // namespace pellara

#include "moc_simulators_page.cpp"
