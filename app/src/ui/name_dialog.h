#pragma once
// The name dialog: a title, one text field with the leading part of the name selected,
// "Cancelar" and a filled button that submits. Names its check refuses never leave it.

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellara {

// Why a typed name cannot be used, or none when it can.
using NameCheck = std::function<std::optional<QString>(const QString&)>;

class NameDialog : public QDialog {
    Q_OBJECT
public:
    // The first `selected` characters of `initialName` start selected.
    NameDialog(QWidget* parent, const QString& buttonLabel, const QString& initialName, qsizetype selected,
        const QString& title, NameCheck check);
    ~NameDialog() override;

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

    NameCheck _check;
    QLabel* _title;
    QLineEdit* _field;
    QLabel* _error;
    QPushButton* _cancel;
    QPushButton* _submit;
};

} // namespace pellara
