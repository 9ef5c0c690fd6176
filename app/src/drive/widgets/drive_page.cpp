#include "drive/widgets/drive_page.h"

#include "core/async.h"
#include "drive/drive_errors.h"
#include "drive/service_urls.h"
#include "drive/widgets/drive_bars.h"
#include "drive/widgets/upload_confirm_dialog.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_parts.h"
#include "ui/progress_controls.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellara::drive {

namespace {

QWidget* busy(QWidget* parent)
{
    auto* spinner = new Spinner(parent);
    spinner->setAccessibleName(QStringLiteral("Carregando"));
    return spinner;
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    return new PageButton(PageButton::Style::text, text, QString(), parent);
}

} // namespace

DrivePage::DrivePage(Options options, QWidget* parent)
    : QWidget(parent)
    , _options(std::move(options))
    , _sync(_options.sync ? *_options.sync : DriveSync::instance())
{
    if (!_options.makeAccount)
        _options.makeAccount = [] { return std::make_shared<SsoAccount>(accountsUrl()); };
    if (_options.driveUrl.isEmpty())
        _options.driveUrl = driveUrl();
    if (!_options.openPdf)
        _options.openPdf = [](QWidget* parent, const QString& title, const QByteArray& bytes) {
            openPdfReader(parent, title, bytes, QString());
        };
    _account = _options.makeAccount();
    setAccessibleName(QStringLiteral("Pellara Drive"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _rebuild.setSingleShot(true);
    _rebuild.setInterval(0);
    connect(&_rebuild, &QTimer::timeout, this, &DrivePage::_render);
    connect(&_sync, &DriveSync::changed, this, &DrivePage::_schedule);
    connect(&_sync, &DriveSync::sessionExpired, this, [this] { _signedOutBy(DriveUnauthorized().message()); });
    connect(&Theme::instance(), &Theme::changed, this, &DrivePage::_schedule);
    _render();
    detach(_restore());
}

DrivePage::~DrivePage()
{
    _account->cancel();
}

QString DrivePage::face() const
{
    if (_waitingBrowser)
        return QStringLiteral("waiting");
    if (_restoring)
        return QStringLiteral("restoring");
    return _client ? QStringLiteral("signedIn") : QStringLiteral("signedOut");
}

QCoro::Task<> DrivePage::_restore()
{
    QPointer<DrivePage> self(this);
    std::shared_ptr<DriveAccount> account = _account;
    std::optional<QString> token;
    std::optional<QString> email;
    try {
        token = co_await account->savedToken();
        email = co_await account->savedEmail();
    } catch (...) {
        token.reset(); // an unreadable session reads as none
    }
    if (!self)
        co_return;
    _restoring = false;
    if (token && !token->isEmpty()) {
        _client = std::make_shared<DriveClient>(*token, std::nullopt, _options.driveUrl);
        _email = email;
        _go({});
    }
    _render();
}

void DrivePage::_login()
{
    detach(_runLogin());
}

QCoro::Task<> DrivePage::_runLogin()
{
    QPointer<DrivePage> self(this);
    std::shared_ptr<DriveAccount> account = _account;
    DriveSync& sync = _sync; // outlives the page
    _restoring = true;
    _waitingBrowser = true;
    _error.reset();
    _render();
    std::optional<QString> token;
    std::optional<QString> email;
    std::optional<QString> failure;
    try {
        token = co_await account->login();
        // The first sync starts whether or not the page is still shown.
        sync.start();
        email = co_await account->savedEmail();
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (token) {
        _client = std::make_shared<DriveClient>(*token, std::nullopt, _options.driveUrl);
        _workspace = DriveWorkspace::personal();
        _email = email;
        _go({});
    }
    _error = failure;
    _restoring = false;
    _waitingBrowser = false;
    _render();
}

void DrivePage::_logout()
{
    _sync.stop();
    std::shared_ptr<DriveAccount> account = _account;
    detach([](std::shared_ptr<DriveAccount> account) -> QCoro::Task<> {
        try {
            co_await account->logout();
        } catch (const std::exception& e) {
            MessageBar::instance().show(textForm(e));
        }
    }(account));
    _client.reset();
    _workspace = DriveWorkspace::personal();
    _listing = Listing::none;
    _items.clear();
    _path.clear();
    _render();
}

void DrivePage::_signedOutBy(QString message)
{
    if (!_client)
        return;
    _logout();
    _error = std::move(message);
    _render();
}

void DrivePage::_selectWorkspace(const DriveWorkspace& ws)
{
    if (!_client)
        return;
    _workspace = ws;
    _client = std::make_shared<DriveClient>(
        _client->token(), ws.isPersonal() ? std::nullopt : std::optional<QString>(ws.id), _options.driveUrl);
    _go({});
}

void DrivePage::_go(QList<DriveItem> folders)
{
    _path = std::move(folders);
    _listing = Listing::pending;
    _items.clear();
    detach(_load(++_listingSequence));
    _render();
}

QCoro::Task<> DrivePage::_load(int sequence)
{
    QPointer<DrivePage> self(this);
    std::shared_ptr<DriveClient> client = _client; // kept alive while its request runs
    const std::optional<QString> parent = _path.isEmpty() ? std::nullopt : std::optional<QString>(_path.last().id);
    QList<DriveItem> items;
    std::optional<QString> failure;
    bool expired = false;
    try {
        items = co_await client->list(parent);
    } catch (const DriveUnauthorized& e) {
        expired = true;
        failure = textForm(e);
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self || sequence != _listingSequence)
        co_return;
    _listing = failure ? Listing::failed : Listing::done;
    _items = std::move(items);
    _listingError = failure.value_or(QString());
    _render();
    if (expired)
        QTimer::singleShot(0, this, [this] { _signedOutBy(DriveUnauthorized().message()); });
}

void DrivePage::_openFile(const DriveItem& item)
{
    if (!item.name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        MessageBar::instance().show(QStringLiteral("Por enquanto só PDFs abrem aqui."));
        return;
    }
    detach(_download(item));
}

QCoro::Task<> DrivePage::_download(DriveItem item)
{
    QPointer<DrivePage> self(this);
    std::shared_ptr<DriveClient> client = _client;
    if (!client)
        co_return;
    QByteArray bytes;
    std::optional<QString> failure;
    bool expired = false;
    try {
        bytes = co_await client->download(item.id, item.sizeBytes);
    } catch (const DriveUnauthorized&) {
        expired = true;
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (expired)
        _signedOutBy(DriveUnauthorized().message());
    else if (failure)
        MessageBar::instance().show(*failure);
    else
        _options.openPdf(this, item.name, bytes);
}

void DrivePage::_setUpload(bool on)
{
    if (!on) {
        _sync.setUpload(false);
        return;
    }
    detach(_checkUploads());
}

QCoro::Task<> DrivePage::_checkUploads()
{
    QPointer<DrivePage> self(this);
    _checkingUploads = true;
    _render();
    QList<UploadPlan> plans;
    std::optional<QString> failure;
    try {
        plans = co_await _sync.previewUploads();
    } catch (const std::exception& e) {
        failure = textForm(e);
    }
    if (!self)
        co_return;
    if (failure) {
        MessageBar::instance().show(QStringLiteral("Não foi possível conferir: ") + *failure);
        _checkingUploads = false;
        _render();
        co_return;
    }
    auto* dialog = new UploadConfirmDialog(plans, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        _checkingUploads = false;
        if (result == QDialog::Accepted)
            _sync.setUpload(true);
        _render();
    });
    dialog->open();
}

void DrivePage::_schedule()
{
    _rebuild.start();
}

bool DrivePage::_parentOff() const
{
    if (_sync.isOff(_workspace.id))
        return true;
    for (const DriveItem& folder : _path)
        if (_sync.isOff(folder.id))
            return true;
    return false;
}

QWidget* DrivePage::_centred(QWidget* content)
{
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->addStretch(1);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

void DrivePage::_render()
{
    _rebuild.stop();
    // A rebuild keeps the keyboard where it was: the control of the same name gets the focus.
    QString focused;
    if (QWidget* f = focusWidget(); f && _content && _content->isAncestorOf(f))
        focused = f->accessibleName();
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    const ColorScheme& c = Theme::instance().scheme();
    if (_waitingBrowser) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setSpacing(16);
        column->addWidget(busy(box), 0, Qt::AlignHCenter);
        column->addWidget(new QLabel(QStringLiteral("Termine o login no navegador."), box), 0, Qt::AlignHCenter);
        auto* cancel = new PageButton(PageButton::Style::outlined, QStringLiteral("Cancelar"), QString(), box);
        connect(cancel, &QPushButton::clicked, this, [this] { _account->cancel(); });
        column->addWidget(cancel, 0, Qt::AlignHCenter);
        _content = _centred(box);
    } else if (_restoring) {
        _content = _centred(busy(this));
    } else if (_client) {
        _content = _signedIn();
    } else {
        _content = _signedOut();
    }
    QPalette p = _content->palette();
    p.setColor(QPalette::Window, c.surface);
    _content->setPalette(p);
    _content->setAutoFillBackground(true);
    _layout->addWidget(_content);
    _content->show();
    if (!focused.isEmpty())
        for (QWidget* w : _content->findChildren<QWidget*>())
            if (w->accessibleName() == focused && w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
                w->setFocus();
                break;
            }
}

QWidget* DrivePage::_signedOut()
{
    const ColorScheme& c = Theme::instance().scheme();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(14);
    auto* cloud = new QLabel(box);
    cloud->setPixmap(materialPixmap(QStringLiteral("cloud"), c.primary, 64, devicePixelRatioF()));
    cloud->setAccessibleName(QStringLiteral("Pellara Drive"));
    column->addWidget(cloud, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(QStringLiteral("Entre com sua conta Pellara para acessar o Pellara Drive."), box), 0,
        Qt::AlignHCenter);
    auto* enter = new PageButton(PageButton::Style::filled, QStringLiteral("Entrar com Pellara"), QString(), box);
    connect(enter, &QPushButton::clicked, this, &DrivePage::_login);
    column->addWidget(enter, 0, Qt::AlignHCenter);
    if (_error) {
        auto* error = new QLabel(*_error, box);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
        error->setWordWrap(true);
        error->setObjectName(QStringLiteral("error"));
        column->addWidget(error, 0, Qt::AlignHCenter);
    }
    return _centred(box);
}

QWidget* DrivePage::_signedIn()
{
    const ColorScheme& c = Theme::instance().scheme();
    auto* face = new QWidget(this);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the path bar and the e-mail, "Sair" at the right.
    auto* header = new QWidget(face);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 16, 4);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    auto* crumbs = new QHBoxLayout;
    crumbs->setSpacing(0);
    auto* top = textButton(QStringLiteral("Pellara Drive"), header);
    QFont strong = top->font();
    strong.setPixelSize(16);
    strong.setWeight(QFont::DemiBold);
    top->setFont(strong);
    connect(top, &QPushButton::clicked, this, [this] { _go({}); });
    crumbs->addWidget(top);
    for (qsizetype i = 0; i < _path.size(); ++i) {
        crumbs->addWidget(new QLabel(QStringLiteral("/"), header));
        auto* crumb = textButton(_path[i].name, header);
        crumb->setFont(strong);
        connect(crumb, &QPushButton::clicked, this, [this, upTo = _path.mid(0, i + 1)] { _go(upTo); });
        crumbs->addWidget(crumb);
    }
    crumbs->addStretch(1);
    left->addLayout(crumbs);
    if (_email && !_email->isEmpty()) {
        auto* email = new QLabel(*_email, header);
        email->setStyleSheet(QStringLiteral("color: %1; padding-left: 8px;").arg(c.onSurfaceVariant.name()));
        left->addWidget(email);
    }
    headerRow->addLayout(left, 1);
    auto* out = textButton(QStringLiteral("Sair"), header);
    connect(out, &QPushButton::clicked, this, &DrivePage::_logout);
    headerRow->addWidget(out, 0, Qt::AlignTop);
    column->addWidget(header);

    column->addWidget(new WorkspaceBar(
        _workspace, _sync, [this](const DriveWorkspace& ws) { _selectWorkspace(ws); }, face));
    column->addWidget(new DriveSyncBar(
        _sync,
        [this] {
            // Before the first sync the folder may not be there yet.
            QDir().mkpath(_sync.root());
            if (_options.navigate)
                _options.navigate(_sync.root());
        },
        face));
    column->addWidget(new UploadSwitch(
        _sync.uploadOn(), _checkingUploads, [this](bool on) { _setUpload(on); }, face));
    column->addWidget(new Divider(face));

    if (_listing == Listing::pending || _listing == Listing::none) {
        column->addWidget(_centred(busy(face)), 1);
    } else if (_listing == Listing::failed) {
        column->addWidget(new CenteredMessage(_listingError, face), 1);
    } else if (_items.isEmpty()) {
        column->addWidget(new CenteredMessage(QStringLiteral("Pasta vazia."), face), 1);
    } else {
        QScrollArea* scroll = pageScrollArea(face);
        scroll->setAccessibleName(QStringLiteral("Itens da pasta"));
        auto* list = new QWidget(scroll);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        const bool parentOff = _parentOff();
        for (const DriveItem& item : _items) {
            rows->addWidget(new DriveItemTile(
                item, parentOff, _sync,
                [this, item] {
                    if (item.isFolder)
                        _go(_path + QList<DriveItem> { item });
                    else
                        _openFile(item);
                },
                list));
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    return face;
}

} // namespace pellara::drive

#include "moc_drive_page.cpp"
