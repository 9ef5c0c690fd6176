#pragma once
// The name dialog: a title, one text field with the stem selected, "Cancelar" and a filled
// button that submits. Names refused by invalidName never leave it.

#include <QDialog>
#include <QFuture>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellara {

class _NameDialog : public QDialog {
    Q_OBJECT
public:
    _NameDialog(
        QWidget* parent, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title);
    ~_NameDialog() override;

    QString name() const;
    QLineEdit* field() const { return _field; }
    QPushButton* submitButton() const { return _submit; }
    QPushButton* cancelButton() const { return _cancel; }
    // The message under the field, empty while none is shown.
    QString errorText() const;

    // Accepts when the typed name is acceptable, else shows why.
    void submit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _style();

    QLabel* _title;
    QLineEdit* _field;
    QLabel* _error;
    QPushButton* _cancel;
    QPushButton* _submit;
};

// Shows the dialog over `context`'s window and returns at once; the future ends with the
// typed name, or none when the dialog was cancelled (it ends cancelled if the window goes
// first). The dialog deletes itself once answered.
QFuture<std::optional<QString>> askName(
    QWidget* context, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title);

} // namespace pellara
