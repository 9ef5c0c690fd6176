/*
 * Shows a form for adding or editing one server and hands the result to a callback. askServer
 * opens the dialog and returns at once; save later reads the fields through server(), checks them
 * and emits the result before closing. The text fields hold the values being edited, while the
 * _generating and _copied flags decide how _refresh draws the key buttons. A change to the error
 * text goes through _setError, which also refits the height. Key creation runs asynchronously and
 * writes its result back into the key field.
 */
#include "servers/widgets/server_dialog.h"

#include "core/async.h"
#include "files/file_ops.h"
#include "platform/system_layer.h"
#include "ui/card_controls.h"
#include "ui/theme.h"

#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara {

namespace {

QLineEdit* field(QWidget* parent, const QString& label, const QString& hint, const QString& value)
{
    auto* edit = new QLineEdit(value, parent);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    edit->setMinimumHeight(34);
    return edit;
}

// Putting the edit in the box's layout moves it from its first parent into the box. The buddy link
// ties the caption to its field for accessibility tools.
QWidget* labelled(QWidget* parent, const QString& label, QLineEdit* edit)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* caption = dimLabel(label, box, 12);
    caption->setBuddy(edit);
    column->addWidget(caption);
    column->addWidget(edit);
    return box;
}

} // namespace

// Without a server the form starts as a new one, with user "root" and port "22" filled in as real
// values, not just hints.
ServerDialog::ServerDialog(QWidget* parent, const std::optional<Server>& server)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverDialog"));
    const QString title = server ? QStringLiteral("Editar ") + server->name : QStringLiteral("Novo servidor");
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setFixedWidth(460);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("serverDialogBody"));
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, body);
    // The title contains the server's name; as plain text, a name such as "<b>x</b>" is shown
    // literally instead of being taken for markup.
    heading->setTextFormat(Qt::PlainText);
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    layout->addWidget(heading);

    _name = field(body, QStringLiteral("Nome"), QStringLiteral("Produção"), server ? server->name : QString());
    _host = field(body, QStringLiteral("Endereço"), QStringLiteral("203.0.113.10 ou vps.exemplo.com.br"),
        server ? server->host : QString());
    _user = field(
        body, QStringLiteral("Usuário"), QStringLiteral("root"), server ? server->user : QStringLiteral("root"));
    _port = field(body, QStringLiteral("Porta"), QStringLiteral("22"),
        server ? QString::number(server->port) : QStringLiteral("22"));
    _key = field(body, QStringLiteral("Chave SSH"), QStringLiteral("vazio usa a que você já usa no terminal"),
        server ? server->key : QString());
    layout->addWidget(labelled(body, QStringLiteral("Nome"), _name));
    layout->addWidget(labelled(body, QStringLiteral("Endereço"), _host));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(labelled(body, QStringLiteral("Usuário"), _user), 3);
    pair->addWidget(labelled(body, QStringLiteral("Porta"), _port), 1);
    layout->addLayout(pair);
    layout->addWidget(labelled(body, QStringLiteral("Chave SSH"), _key));

    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    _generateButton
        = new PillButton(PillKind::outlined, QStringLiteral("vpn_key"), QStringLiteral("Gerar chave nova"), body);
    _copyButton = new PillButton(
        PillKind::outlined, QStringLiteral("content_copy"), QStringLiteral("Copiar chave pública"), body);
    keyRow->addWidget(_generateButton);
    keyRow->addWidget(_copyButton);
    keyRow->addStretch(1);
    layout->addLayout(keyRow);

    QLabel* note = dimLabel(QStringLiteral("A chave é criada em ~/.ssh, sem senha, e nunca passa por cima de outra. "
                                           "Depois de salvar, use “Instalar chave” para colocá-la no servidor, ou cole a "
                                           "chave pública no painel do provedor."),
        body, 12);
    note->setWordWrap(true);
    layout->addWidget(note);
    _error = errorLabel(QString(), body);
    _error->setVisible(false);
    layout->addWidget(_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new PillButton(PillKind::outlined, {}, QStringLiteral("Cancelar"), body);
    _saveButton = new PillButton(PillKind::filled, {}, QStringLiteral("Salvar"), body);
    _saveButton->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(_saveButton);
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, &ServerDialog::save);
    connect(_generateButton, &QPushButton::clicked, this, &ServerDialog::_generate);
    connect(_copyButton, &QPushButton::clicked, this, &ServerDialog::_copyPublic);
    for (QLineEdit* edit : { _name, _host, _user, _port, _key }) {
        // textEdited fires for the user's typing but not for setText, so typing in any of the five
        // fields takes the "Copiada" mark off the copy button.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            _copied = false;
            _refresh();
        });
        connect(edit, &QLineEdit::returnPressed, this, &ServerDialog::save);
    }
    // textChanged also fires when _generate fills in the path, so the copy button's visibility
    // follows the field whoever changes it.
    connect(_key, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(&Theme::instance(), &Theme::changed, this, &ServerDialog::_style);
    _style();
    _refresh();
    _name->setFocus(Qt::OtherFocusReason);
    // _fit measures _body, so the pointer must be set before the first call, and before anything
    // that reaches _setError.
    _body = body;
    _fit();
}

// The multi-argument arg() fills the placeholders by number, not by their order in the text: the
// seventh colour goes to dim labels and the eighth to errors. Runs again on each theme change.
void ServerDialog::_style()
{
    const ColorScheme& s = Theme::instance().scheme();
    setStyleSheet(
        QStringLiteral("#serverDialog, #serverDialogBody { background: %1; }"
                       "QLabel { color: %2; }"
                       "QLabel[pellaraTone=\"dim\"] { color: %7; }"
                       "QLabel[pellaraTone=\"error\"] { color: %8; }"
                       "QLineEdit { background: %3; color: %2; border: 1px solid %4; border-radius: 6px;"
                       " padding: 4px 8px; selection-background-color: %5; selection-color: %6; }"
                       "QLineEdit:focus { border: 2px solid %5; }")
            .arg(s.surfaceContainerHigh.name(), s.onSurface.name(), s.surfaceContainerLowest.name(), s.outline.name(),
                s.primary.name(), s.onPrimary.name(), s.onSurfaceVariant.name(), s.error.name()));
}

void ServerDialog::_refresh()
{
    _generateButton->setEnabled(!_generating);
    _copyButton->setVisible(!_key->text().trimmed().isEmpty());
    if (_copied)
        _copyButton->setContent(QStringLiteral("check"), QStringLiteral("Copiada"));
    else
        _copyButton->setContent(QStringLiteral("content_copy"), QStringLiteral("Copiar chave pública"));
}

// An absent value hides the label. A present but empty string would still show it, so pass nullopt
// to clear an error.
void ServerDialog::_setError(const std::optional<QString>& text)
{
    _error->setText(text.value_or(QString()));
    _error->setVisible(text.has_value());
    _fit();
}

void ServerDialog::_fit()
{
    _body->adjustSize();
    // The height follows the content up to 640, and beyond that the scroll area takes over: a hint
    // of 500 gives 502, a hint of 700 gives 640. The 2 extra pixels keep the body slightly shorter
    // than the window.
    resize(460, std::min(_body->sizeHint().height() + 2, 640));
}

QString ServerDialog::errorText() const
{
    // isVisible also depends on the dialog being shown, so this is empty once the dialog is
    // hidden, even if the label still holds text.
    return _error->isVisible() ? _error->text() : QString();
}

Server ServerDialog::server() const
{
    QString key = _key->text().trimmed();
    // A leading "~/" is expanded here because no shell will do it: "~/.ssh/id" loses its "~" and
    // becomes the home folder plus "/.ssh/id". Other forms, such as "~ana/id", stay as typed.
    if (key.startsWith(QLatin1String("~/")))
        key = systemLayer().home() + key.mid(1);
    bool ok = false;
    const int port = _port->text().trimmed().toInt(&ok, 10);
    // Text that is not a whole number, or overflows an int, becomes port 0: "22a" gives 0, "2222"
    // gives 2222. Judging the range is left to problem().
    return { _name->text().trimmed(), _host->text().trimmed(), _user->text().trimmed(), ok ? port : 0, key };
}

void ServerDialog::save()
{
    const Server s = server();
    if (auto problem = s.problem()) {
        _setError(problem);
        return;
    }
    // The callback runs before the dialog closes and returns nothing, so the dialog is accepted
    // whatever the callback did.
    Q_EMIT saved(s);
    accept();
}

void ServerDialog::_generate()
{
    if (_generating)
        return;
    _generating = true;
    _setError(std::nullopt);
    _refresh();
    const QString name = _name->text().trimmed().isEmpty() ? _host->text() : _name->text();
    // The dialog is the callback's context, so a key that finishes after the dialog is destroyed
    // does not touch its widgets.
    whenFinished(systemLayer().createSshKey(name), this, [this](const QFuture<QString>& done) {
        try {
            _key->setText(resultOrError(done));
        } catch (...) {
            // A failure leaves the key field as it was. current_exception is valid only inside
            // this handler.
            _setError(describeError(std::current_exception()));
        }
        // Cleared on success and failure alike; the refresh triggered by setText above still saw
        // it set, so another is needed to enable the button again.
        _generating = false;
        _refresh();
    });
}

void ServerDialog::_copyPublic()
{
    QFile file(_key->text().trimmed() + QStringLiteral(".pub"));
    QString text;
    // Reads at most 64 KiB, so a huge file cannot fill the clipboard. A file that is missing,
    // unreadable or blank leaves the text empty and ends in the same message.
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.read(64 * 1024)).trimmed();
    if (text.isEmpty()) {
        _setError(QStringLiteral("Não achei a chave pública (o arquivo .pub ao lado dela)."));
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    _copied = true;
    _setError(std::nullopt);
    _refresh();
}

ServerDialog* askServer(
    QWidget* context, const std::optional<Server>& server, std::function<void(const Server&)> onSave)
{
    auto* dialog = new ServerDialog(context, server);
    // The dialog deletes itself after saving or cancelling, so the returned pointer must not be
    // used past that point without a guard such as QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &ServerDialog::saved, dialog, [onSave = std::move(onSave)](const Server& s) {
        // Calling an empty std::function would throw, so a caller may pass none.
        if (onSave)
            onSave(s);
    });
    dialog->open();
    return dialog;
}

} // namespace pellara

#include "moc_server_dialog.cpp"
