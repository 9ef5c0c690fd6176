#pragma once
// Renaming and closing a terminal. Both dialogs open without a nested event loop; their
// answer arrives later, when the tab may already be gone, so they look it up again by id.

#include <QDialog>

class QPushButton;

namespace pellara {

class TerminalManager;
struct TerminalTab;

// "Fechar este terminal?" with "Cancelar" and a filled "Fechar".
class CloseTerminalDialog : public QDialog {
    Q_OBJECT
public:
    CloseTerminalDialog(QWidget* parent, const QString& title);
    QPushButton* closeButton() const { return _close; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    QPushButton* _cancel;
    QPushButton* _close;
};

// The name dialog with the tab's title; a new name goes to the manager's rename.
void renameTerminal(QWidget* context, TerminalManager& manager, TerminalTab* tab);
// Closes the tab, after asking when a program runs in it (or when that cannot be told).
void closeTerminal(QWidget* context, TerminalManager& manager, TerminalTab* tab);

} // namespace pellara
