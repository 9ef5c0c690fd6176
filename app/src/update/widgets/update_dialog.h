#pragma once
// The dialog that offers a new release: what happens, the notes, the download's progress and
// the failure, with "Depois" and "Atualizar agora" ("Tentar de novo" after a failure). It
// draws an UpdateDialogState and forwards the button; it cannot be closed while busy.

#include <QDialog>

class QLabel;
class QProgressBar;

namespace pellara {

class PageButton;
class UpdateDialogState;

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateDialogState& state, QWidget* parent = nullptr);

    void reject() override;

private:
    void _refresh();

    UpdateDialogState& _state;
    QLabel* _notes;
    QProgressBar* _bar;
    QLabel* _error;
    PageButton* _later;
    PageButton* _update;
};

} // namespace pellara
