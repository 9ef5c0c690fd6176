#pragma once
// The variable dialog: name, value (masked for secrets, raw shell text or a plain value that
// gets single-quoted), and for a new variable the start-up file. Opened with open().

#include "env/env_dialog_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellara {

class IconButton;

class EnvDialog : public QDialog {
    Q_OBJECT
public:
    // `files`: the choices for a new variable (envDialogFiles() when empty).
    EnvDialog(QWidget* parent, std::optional<EnvVar> current, EnvDialogFiles files = {});

    QLineEdit* nameField() const { return _name; }
    QLineEdit* valueField() const { return _value; }
    QComboBox* fileChooser() const { return _file; }
    IconButton* eyeButton() const { return _eye; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* cancelButton() const { return _cancel; }
    QString errorText() const;
    QString valueLabel() const;
    bool raw() const { return _raw; }
    bool hidden() const { return _hide; }
    const std::optional<EnvDialogResult>& choice() const { return _result; }

    void _save();
    void _setHide(bool hide);

private:
    void _restyle();

    std::optional<EnvVar> _current;
    bool _raw = false;
    bool _hide = false;
    QLineEdit* _name;
    QLabel* _error;
    QLabel* _valueLabel;
    QLineEdit* _value;
    IconButton* _eye;
    QComboBox* _file = nullptr;
    QPushButton* _cancel;
    QPushButton* _saveButton;
    std::optional<EnvDialogResult> _result;
};

// Opens the dialog for a new variable (no `current`) or to edit one; completes with what to
// write, or none when it was cancelled or its parent went away.
QCoro::Task<std::optional<EnvDialogResult>> askEnvVar(
    QWidget* context, std::optional<EnvVar> current = {}, EnvDialogFiles files = {});

} // namespace pellara
