/*
 * Draws the simulators state as a waiting, empty, message or list face. Each change signal runs
 * _render(), which builds a new list: runtimes first, then Android devices, then system images.
 * Runtimes and devices carry a delete button whose handler keeps a copy of its record, asks for
 * confirmation in a detached coroutine and hands the record to the state. The page never edits its
 * rows after an action; it waits for the next change signal.
 */
#include "dev_pages/widgets/simulators_page.h"

#include "core/async.h"
#include "core/format_bytes.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/dev_rows.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pellara {

SimulatorsPage::SimulatorsPage(SimulatorsState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Simuladores"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _frame = new PageFrame(this);
    // Nothing installed: a calm, centred statement.
    if (SimulatorsState::asksForRuntimes)
        _frame->setEmpty(QStringLiteral("Nenhum runtime de simulador encontrado (Xcode instalado?)."),
            QStringLiteral("devices_other"),
            QStringLiteral("Os runtimes aparecem aqui, com o espaço que ocupam, quando as ferramentas de simulador "
                           "estão instaladas."));
    else
        _frame->setEmpty(QStringLiteral("Nenhum emulador Android encontrado."), QStringLiteral("phone_android"),
            QStringLiteral("Os dispositivos virtuais do Android Studio e as imagens do sistema do Android SDK "
                           "aparecem aqui, com o espaço que ocupam."));
    root->addWidget(_frame);

    connect(&_state, &SimulatorsState::changed, this, &SimulatorsPage::_render);
    connect(&_state, &SimulatorsState::notice, this, [](const QString& text) { MessageBar::instance().show(text); });
    // Called after the connections so that a change or notice emitted during opening reaches the
    // page.
    _state.open();
    _render();
}

QString SimulatorsPage::shownState() const
{
    return _frame->faceName("pending", "empty", "message", "list");
}

QString SimulatorsPage::message() const
{
    return _frame->statement();
}

QList<InfoRow*> SimulatorsPage::rows() const
{
    return _frame->scrolled() ? _frame->scrolled()->findChildren<InfoRow*>() : QList<InfoRow*>();
}

QList<IconButton*> SimulatorsPage::deleteButtons() const
{
    // Collects every icon button under the content, so one added for another purpose would appear
    // here too. Runtimes come before devices because _render() creates their rows first.
    return _frame->scrolled() ? _frame->scrolled()->findChildren<IconButton*>() : QList<IconButton*>();
}

void SimulatorsPage::_render()
{
    if (!_frame->showLoad(_state.state(), QStringLiteral("Engine indisponível: ") + _state.error()))
        return;
    // Asked only after showLoad() lets the render go on: the lists are also empty before the first
    // load has finished, and that must not read as nothing installed.
    if (_state.empty()) {
        _frame->showEmpty();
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
        // A runtime that cannot be deleted keeps its button, disabled, so each runtime row has
        // one.
        remove->setEnabled(runtime.deletable);
        // The handler copies the runtime, since the loop variable refers into the state's list,
        // which a reload may replace while the button is still there.
        connect(remove, &QPushButton::clicked, this, [this, runtime] { _confirmDelete(runtime); });
        row->addTrailing(remove);
        list->addWidget(row);
    }
    const AndroidInventory& android = _state.android();
    if (!android.devices.isEmpty()) {
        list->addWidget(sectionHeading(QStringLiteral("Emuladores Android"), content));
        for (const AndroidDevice& device : android.devices) {
            auto* row = new InfoRow(
                device.displayName, SimulatorsState::subtitle(device), formatBytes(device.sizeBytes), content);
            auto* trash = new IconButton(QStringLiteral("delete"),
                device.running ? QStringLiteral("Feche o emulador para removê-lo")
                               : QStringLiteral("Mover “%1” para a Lixeira").arg(device.displayName),
                row);
            // The accessible name keeps the action and the device even when the button's text asks
            // for the emulator to be closed. A device shown as Pixel 7 gives “Mover “Pixel 7” para
            // a Lixeira”.
            trash->setAccessibleName(QStringLiteral("Mover “%1” para a Lixeira").arg(device.displayName));
            trash->setEnabled(!device.running);
            connect(trash, &QPushButton::clicked, this, [this, device] { _confirmTrash(device); });
            row->addTrailing(trash);
            list->addWidget(row);
        }
    }
    if (!android.images.isEmpty()) {
        // Images get no button. Their subtitle is asked of the state object, not the class,
        // because it names the devices that use the image.
        list->addWidget(sectionHeading(QStringLiteral("Imagens do sistema Android"), content));
        for (const AndroidImage& image : android.images)
            list->addWidget(new InfoRow(SimulatorsState::title(image), _state.subtitle(image),
                formatBytes(image.sizeBytes), content));
    }
    list->addStretch(1);
    _frame->setScrolled(content);
    _frame->showContent();
}

void SimulatorsPage::_confirmTrash(const AndroidDevice& device)
{
    // The device is passed by value because the reference belongs to the clicked button's handler,
    // which may be destroyed if the list is rebuilt while the dialog is open. The pointers are
    // guarded for the same wait.
    detach([](QPointer<SimulatorsPage> page, QPointer<SimulatorsState> state,
               AndroidDevice device) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Mover o emulador para a Lixeira?"),
            SimulatorsState::confirmText(device), QStringLiteral("Mover para a Lixeira"));
        if (ok && state)
            co_await state->trash(device);
    }(this, &_state, device));
}

void SimulatorsPage::_confirmDelete(const SimRuntime& runtime)
{
    detach([](QPointer<SimulatorsPage> page, QPointer<SimulatorsState> state, SimRuntime runtime) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Apagar runtime?"), SimulatorsState::confirmText(runtime),
            QStringLiteral("Confirmar"));
        // Removes the very runtime named in the question, even if the list was read again in the
        // meantime.
        if (ok && state)
            co_await state->remove(runtime);
    }(this, &_state, runtime));
}

} // namespace pellara

#include "moc_simulators_page.cpp"
