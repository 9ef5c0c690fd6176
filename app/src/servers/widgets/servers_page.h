#pragma once
// The servers section: one card per saved server with its connection status and actions
// (files, login terminal, key installation, test, edit, remove), or one server's files. It
// draws ServersState, which outlives it.

#include "servers/servers_state.h"
#include "ui/card_controls.h"

#include <QWidget>
#include <functional>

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
    // The cards in list order; the first card of that name (null when none).
    QList<ServerCard*> cards() const;
    ServerCard* card(const QString& name) const;
    ServerFiles* filesView() const { return _filesView; }

    void _edit(const std::optional<ListedServer>& listed);
    void _remove(const ListedServer& listed);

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
    QList<ServerCard*> _cards; // in list order
    QList<ListedServer> _shownServers;
    ServerFiles* _filesView = nullptr;
    RemoteFiles* _filesShown = nullptr;
};

// One server's card.
class ServerCard : public Card {
    Q_OBJECT
public:
    ServerCard(const ListedServer& listed, ServersPage& page, ServersState& state,
        ServersPage::OpenTerminal openTerminal, QWidget* parent);
    ServerId id() const { return _id; }
    const QString& name() const { return _server.name; }
    void setStatus(const std::optional<QString>& status);
    QString addressText() const;
    QString failureText() const;
    // "neutral", "good" or "bad".
    QString dotTone() const;
    PillButton* button(const QString& accessibleName) const;

private:
    ServerId _id;
    Server _server;
    StatusDot* _dot;
    QLabel* _address;
    QLabel* _failure;
};

} // namespace pellara
