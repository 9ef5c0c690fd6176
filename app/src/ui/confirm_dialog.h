#pragma once
// The confirmation the pages ask for before an action, opened without blocking.

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPushButton;

namespace pellara {

// The question asked before an action: title, text, "Cancelar" and a confirming button.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText);
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QString text() const;

private:
    void _restyle();
    QLabel* _text;
    QPushButton* _cancel;
    QPushButton* _confirm;
};

// Opens the dialog (open(), never exec()) and completes with true only for the confirming
// button; dismissing it, or `parent` going away, counts as false.
QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString confirmText);

} // namespace pellara
