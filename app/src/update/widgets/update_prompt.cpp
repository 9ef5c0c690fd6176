#include "update/widgets/update_prompt.h"

#include "ui/message_bar.h"
#include "update/widgets/update_dialog.h"

namespace pellara {

UpdatePrompt::UpdatePrompt(QWidget* window, UpdateState& state)
    : QObject(window)
    , _window(window)
    , _state(state)
{
    connect(&_state, &UpdateState::offered, this, &UpdatePrompt::_show);
    connect(&_state, &UpdateState::say, this, [](const QString& text) {
        MessageBar::instance().hide();
        MessageBar::instance().show(text);
    });
    // Once the window is up: the offer a window that went away was showing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (UpdateDialogState* open = _state.openOffer(); open && !_dialog)
                _show(*open);
        },
        Qt::QueuedConnection);
}

void UpdatePrompt::_show(UpdateDialogState& offer)
{
    _dialog = new UpdateDialog(offer, _window->window());
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closed by the user; a dialog that goes with its window leaves the offer open.
    connect(_dialog, &QDialog::finished, &_state, &UpdateState::dialogClosed);
    _dialog->open();
}

} // namespace pellara

#include "moc_update_prompt.cpp"
