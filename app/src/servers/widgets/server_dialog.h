#pragma once
// The add/edit dialog of a server ("Novo servidor" / "Editar …"): name, address, user, port and
// key, key generation in ~/.ssh and a copy of the public key. No password is ever asked.

#include "remote/server.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace pellara {

class PillButton;

class ServerDialog : public QDialog {
    Q_OBJECT
public:
    ServerDialog(QWidget* parent, const std::optional<Server>& server);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* hostField() const { return _host; }
    QLineEdit* userField() const { return _user; }
    QLineEdit* portField() const { return _port; }
    QLineEdit* keyField() const { return _key; }
    PillButton* generateButton() const { return _generateButton; }
    PillButton* copyButton() const { return _copyButton; }
    PillButton* saveButton() const { return _saveButton; }
    // The message shown, empty while none.
    QString errorText() const;
    bool generating() const { return _generating; }
    bool copied() const { return _copied; }

    // The server the fields describe (key "~/" expanded, port 0 when not a number).
    Server server() const;
    // Closes with the server when it is valid, else shows why.
    void save();
    void _generate();
    void _copyPublic();

Q_SIGNALS:
    void saved(const Server& server);

private:
    void _refresh();
    void _setError(const std::optional<QString>& text);
    void _style();
    void _fit();

    QWidget* _body;
    QLineEdit* _name;
    QLineEdit* _host;
    QLineEdit* _user;
    QLineEdit* _port;
    QLineEdit* _key;
    PillButton* _generateButton;
    PillButton* _copyButton;
    PillButton* _saveButton;
    QLabel* _error;
    bool _generating = false;
    bool _copied = false;
};

// Opens the dialog (open(), never exec()); `onSave` gets the server when "Salvar" succeeds.
ServerDialog* askServer(
    QWidget* context, const std::optional<Server>& server, std::function<void(const Server&)> onSave);

} // namespace pellara
