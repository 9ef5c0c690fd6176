/*
 * Shows the saved servers as cards, or the files of the selected one, redrawn from ServersState
 * whenever it signals a change. A click calls the state directly, opens a dialog whose answer goes
 * to the state, or hands a command to the terminal callback; the changed signal then leads back to
 * _render(), which picks the view. Cards are snapshots, rebuilt when the server list differs,
 * while a new status only updates the existing ones. Dialog callbacks keep a pointer to the state
 * and a server id, not the page, so the state has to outlive them.
 */
#include "servers/widgets/servers_page.h"

#include "files/file_ops.h"
#include "platform/ssh.h"
#include "servers/widgets/server_dialog.h"
#include "servers/widgets/server_files.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int side = 20;

// The state's messages reach the bar even while no page is shown (a copy ending later).
void forwardMessages(ServersState& state)
{
    // The mark sits on the state as a dynamic property, so a second page on the same state doesn't
    // connect again and show each message twice. The message bar is the connection's context,
    // which is why it doesn't end with a page.
    if (state.property("pellaraMessages").toBool())
        return;
    state.setProperty("pellaraMessages", true);
    QObject::connect(&state, &ServersState::said, &MessageBar::instance(),
        [](const QString& text) { MessageBar::instance().show(text); });
}

void say(const QString& text)
{
    MessageBar::instance().show(text);
}

// A command that cannot be built (a key path with control characters) is reported, not typed.
void typeInTerminal(
    const ServersPage::OpenTerminal& terminal, const QString& name, const std::function<QString()>& command)
{
    if (!terminal)
        return;
    try {
        terminal(name, command());
    } catch (...) {
        say(describeError(std::current_exception()));
    }
}

} // namespace

// The click handlers work on copies of the server and the name and address labels are never
// refreshed, so an edited server needs a new card, which _renderCards() creates. The page is
// reached through a QPointer; the state is captured by reference and must outlive the card.
ServerCard::ServerCard(const ListedServer& listed, ServersPage& page, ServersState& state,
    ServersPage::OpenTerminal openTerminal, QWidget* parent)
    : Card(parent)
    , _id(listed.id)
    , _server(listed.server)
{
    const Server& server = listed.server;
    setAccessibleName(server.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);
    _dot = new StatusDot(this);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 5, 0, 0);
    dotColumn->addWidget(_dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(server.name, this);
    name->setTextFormat(Qt::PlainText);
    name->setProperty("pellaraTone", QStringLiteral("plain"));
    QFont nf = name->font();
    nf.setPixelSize(14);
    nf.setWeight(QFont::DemiBold);
    name->setFont(nf);
    _address = dimLabel(addressText(), this, 12);
    _failure = errorLabel(QString(), this);
    _failure->setVisible(false);
    texts->addWidget(name);
    texts->addWidget(_address);
    texts->addWidget(_failure);
    row->addLayout(texts, 1);

    const ServersPage::OpenTerminal terminal = std::move(openTerminal);
    auto* files = new PillButton(PillKind::tonal, QStringLiteral("folder_open"), QStringLiteral("Arquivos"), this);
    auto* login = new PillButton(PillKind::tonal, QStringLiteral("terminal"), QStringLiteral("Terminal"), this);
    row->addWidget(files, 0, Qt::AlignVCenter);
    row->addWidget(login, 0, Qt::AlignVCenter);
    QPointer<ServersPage> pagePtr(&page);
    connect(files, &QPushButton::clicked, this, [&state, id = _id] { state.select(id); });
    connect(login, &QPushButton::clicked, this, [server, terminal] {
        typeInTerminal(terminal, server.name, [&] { return Ssh::loginCommand(server.target()); });
    });
    if (!server.key.isEmpty()) {
        auto* install = new PillButton(PillKind::icon, QStringLiteral("vpn_key"),
            QStringLiteral("Instalar chave no servidor (pede a senha dele no terminal)"), this);
        row->addWidget(install, 0, Qt::AlignVCenter);
        connect(install, &QPushButton::clicked, this, [server, terminal] {
            typeInTerminal(terminal, QStringLiteral("Instalar chave · ") + server.name,
                [&] { return Ssh::installKeyCommand(server.target()); });
        });
    } else {
        // Reserves 34 px for the absent key button plus the row's spacing of 12, 46 in all,
        // because the layout adds no spacing of its own for a spacer item.
        row->addSpacing(34 + row->spacing()); // the buttons of every card stay in line
    }
    auto* test = new PillButton(PillKind::icon, QStringLiteral("refresh"), QStringLiteral("Testar a conexão"), this);
    auto* edit = new PillButton(PillKind::icon, QStringLiteral("edit"), QStringLiteral("Editar"), this);
    auto* remove
        = new PillButton(PillKind::icon, QStringLiteral("delete_outline"), QStringLiteral("Tirar da lista"), this);
    row->addWidget(test, 0, Qt::AlignVCenter);
    row->addWidget(edit, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    connect(test, &QPushButton::clicked, this, [&state, id = _id] { state.check(id); });
    connect(edit, &QPushButton::clicked, this, [pagePtr, listed] {
        if (pagePtr)
            pagePtr->_edit(listed);
    });
    connect(remove, &QPushButton::clicked, this, [pagePtr, listed] {
        if (pagePtr)
            pagePtr->_remove(listed);
    });
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyleLabels(this); });
}

// The port appears only when it isn't 22: user u on host h gives u@h, and with port 2222 it gives
// u@h:2222.
QString ServerCard::addressText() const
{
    QString text = _server.user + QLatin1Char('@') + _server.host;
    if (_server.port != 22)
        text += QLatin1Char(':') + QString::number(_server.port);
    return text;
}

// The status has three cases: no value means the test is still running, an empty string means
// connected, and other text is the failure to show. The dot, the failure label and the accessible
// description are set together so that they agree.
void ServerCard::setStatus(const std::optional<QString>& status)
{
    _dot->setTone(!status       ? StatusDot::Tone::neutral
            : status->isEmpty() ? StatusDot::Tone::good
                                : StatusDot::Tone::bad);
    const bool failed = status && !status->isEmpty();
    _failure->setText(failed ? *status : QString());
    _failure->setVisible(failed);
    setAccessibleDescription(!status ? QStringLiteral("Testando a conexão")
            : failed                 ? *status
                                     : QStringLiteral("Conectada"));
}

// Empty as well while the card list is hidden behind a server's files, because isVisible() takes
// the ancestors into account.
QString ServerCard::failureText() const
{
    return _failure->isVisible() ? _failure->text() : QString();
}

QString ServerCard::dotTone() const
{
    switch (_dot->tone()) {
    case StatusDot::Tone::good:
        return QStringLiteral("good");
    case StatusDot::Tone::bad:
        return QStringLiteral("bad");
    default:
        return QStringLiteral("neutral");
    }
}

PillButton* ServerCard::button(const QString& accessibleName) const
{
    for (PillButton* b : findChildren<PillButton*>())
        if (b->accessibleName() == accessibleName)
            return b;
    return nullptr;
}

ServersPage::ServersPage(ServersState& state, OpenTerminal openTerminal, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _openTerminal(std::move(openTerminal))
{
    setAccessibleName(QStringLiteral("Servidores"));
    forwardMessages(state);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    auto* scroll = new QScrollArea(_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _cardsPage = new QWidget(scroll);
    _cardsPage->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(_cardsPage);
    _cardsLayout = new QVBoxLayout(_cardsPage);
    _cardsLayout->setContentsMargins(side, 16, side, 20);
    _cardsLayout->setSpacing(10);
    auto* header = new QHBoxLayout;
    _headerText = dimLabel(QString(), _cardsPage, 12);
    _headerText->setWordWrap(true);
    _add = new PillButton(PillKind::filled, QStringLiteral("add"), QStringLiteral("Adicionar servidor"), _cardsPage);
    header->addWidget(_headerText, 1);
    header->addWidget(_add);
    _cardsLayout->addLayout(header);
    _cardsLayout->addStretch(1);
    // Has to be the first widget added to the stack: _render() finds the card list as widget(0).
    _stack->addWidget(scroll);
    connect(_add, &QPushButton::clicked, this, [this] { _edit(std::nullopt); });
    connect(&_state, &ServersState::changed, this, &ServersPage::_render);
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyleLabels(this); });

    // The layout and the changed connection exist before open(), so a change signalled during it
    // can already be drawn. A problem is shown from the event loop, after the constructor has
    // returned, and is dropped if the page is destroyed first. The explicit _render() covers an
    // open() that signals nothing.
    const std::optional<QString> problem = _state.open();
    if (problem)
        QTimer::singleShot(0, this, [problem] { say(*problem); });
    _render();
}

ServersPage::~ServersPage() = default;

QList<ServerCard*> ServersPage::cards() const
{
    return _cards;
}

ServerCard* ServersPage::card(const QString& name) const
{
    for (ServerCard* card : _cards)
        if (card->name() == name)
            return card;
    return nullptr;
}

void ServersPage::_render()
{
    RemoteFiles* selected = _state.selected();
    // The view is replaced only when the selection differs, so other changes leave the open one
    // with its focus and typed path. _filesShown serves only for this comparison and is never
    // dereferenced.
    if (selected != _filesShown) {
        if (_filesView) {
            // Its back button may be the one emitting: it goes once the event is done.
            _filesView->hide();
            _filesView->deleteLater();
        }
        _filesView = nullptr;
        _filesShown = selected;
        if (selected) {
            // The back callback only deselects in the state; the view itself is dropped above, by
            // the render that finds the selection changed.
            _filesView = new ServerFiles(
                *selected, [this] { _state.deselect(); }, _openTerminal, _stack);
            _stack->addWidget(_filesView);
            _filesView->setFocus();
        }
    }
    _stack->setCurrentWidget(_filesView ? static_cast<QWidget*>(_filesView) : _stack->widget(0));
    _renderCards();
}

void ServersPage::_renderCards()
{
    const QList<ListedServer>& servers = _state.servers();
    _headerText->setText(servers.isEmpty() ? QStringLiteral("Nenhum servidor cadastrado ainda.")
                                           : QStringLiteral("A conexão é por SSH, com as suas chaves. O Explorer não "
                                                            "guarda senha."));
    // Rebuilding deletes the cards at once, so the list must not change from within a card
    // button's own click. Edit and remove keep to that by acting only when their dialog is
    // answered. When just a status changed, the cards stay and the loop below updates them.
    if (servers != _shownServers) {
        qDeleteAll(_cards);
        _cards.clear();
        // Index 0 is the header, so three cards take 1 to 3 and the stretch ends up at 4.
        int at = 1;
        for (const ListedServer& listed : servers) {
            auto* card = new ServerCard(listed, *this, _state, _openTerminal, _cardsPage);
            _cardsLayout->insertWidget(at++, card);
            _cards.append(card);
        }
        _shownServers = servers;
    }
    for (ServerCard* card : std::as_const(_cards))
        card->setStatus(_state.status(card->id()));
}

// Without a server this adds one; otherwise the id tells the state which entry is edited. The
// callback holds the state pointer and the id by value, so it needs nothing from the page when the
// dialog answers.
void ServersPage::_edit(const std::optional<ListedServer>& listed)
{
    const std::optional<ServerId> id = listed ? std::optional(listed->id) : std::nullopt;
    ServersState* state = &_state;
    askServer(this, listed ? std::optional(listed->server) : std::nullopt, [state, id](const Server& edited) {
        if (auto problem = state->edit(id, edited))
            say(*problem);
    });
}

// Goes by id, not by position or name, so the question still refers to the same entry if the list
// changes while it is open. A text returned by remove() is shown as a message.
void ServersPage::_remove(const ListedServer& listed)
{
    ServersState* state = &_state;
    const ServerId id = listed.id;
    askToConfirm(this, QStringLiteral("Tirar ") + listed.server.name + QStringLiteral(" da lista?"),
        QStringLiteral("Só sai do Pellara Explorer. Nada muda no servidor, e a chave SSH continua neste computador."),
        QStringLiteral("Tirar"), [state, id] {
            if (auto problem = state->remove(id))
                say(*problem);
        });
}

} // namespace pellara

#include "moc_servers_page.cpp"
