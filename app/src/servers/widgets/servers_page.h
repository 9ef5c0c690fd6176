#pragma once
// The servers section: one card per saved server with its connection status and actions
// (files, login terminal, key installation, test, edit, remove), or one server's files. It
// draws ServersState, which outlives it.

#include "servers/servers_state.h"
#include "ui/card_controls.h"

#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace pellara {

class ServerFiles;
class ServerCard;

class ServersPage : public QWidget {
    Q_OBJECT
public:
    using OpenTerminal = std::function<void(const QString& name, const QString& command)>;
    ServersPage(ServersState& state, OpenTerminal openTerminal, QWidget* parent = nullptr);
    ~ServersPage() override;

    QLabel* headerText() const { return _headerText; }
    PillButton* addButton() const { return _add; }
    ServerCard* card(const QString& name) const;
    ServerFiles* filesView() const { return _filesView; }

    void _edit(const std::optional<Server>& server);
    void _remove(const Server& server);

private:
    void _render();
    void _renderCards();

    ServersState& _state;
    OpenTerminal _openTerminal;
    QStackedWidget* _stack;
    QWidget* _cardsPage;
    QVBoxLayout* _cardsLayout;
    QLabel* _headerText;
    PillButton* _add;
    std::map<QString, ServerCard*> _cards;
    QList<Server> _shownServers;
    ServerFiles* _filesView = nullptr;
    RemoteFiles* _filesShown = nullptr;
};

// One server's card.
class ServerCard : public Card {
    Q_OBJECT
public:
    ServerCard(const Server& server, ServersPage& page, ServersState& state, ServersPage::OpenTerminal openTerminal,
        QWidget* parent);
    void setStatus(const std::optional<QString>& status);
    QString addressText() const;
    QString failureText() const;
    // "neutral", "good" or "bad".
    QString dotTone() const;
    PillButton* button(const QString& accessibleName) const;

private:
    Server _server;
    StatusDot* _dot;
    QLabel* _address;
    QLabel* _failure;
};

} // namespace pellara
