#pragma once
// The application's updates as the user meets them over one window: the dialog for each of
// the update state's offers (and for an offer still open when the prompt appears, whose
// window went away), and the state's short answers in the message bar.

#include "update/update_state.h"
#include "update/widgets/update_dialog.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace pellara {

class UpdatePrompt : public QObject {
    Q_OBJECT
public:
    // `window` parents the prompt and the dialogs.
    explicit UpdatePrompt(QWidget* window, UpdateState& state = UpdateState::instance());

    UpdateDialog* dialog() const { return _dialog; }

private:
    void _show(UpdateDialogState& offer);

    QWidget* _window;
    UpdateState& _state;
    QPointer<UpdateDialog> _dialog;
};

} // namespace pellara
