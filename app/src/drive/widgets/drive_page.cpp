/*
 * Draws the drive section by discarding its whole content and building a new one from
 * DrivePageState and DriveSync, so nothing that must last may live in the child widgets. Changes
 * of the page state are drawn at once, while those of the sync and the theme pass through a timer
 * that merges them. Clicks call the state object, whose changed signal leads to the next drawing.
 * The upload question runs apart from this: plans arrive by signal, a dialog asks, and the answer
 * goes back through answerUploads. Both the state and the sync are held by reference and must
 * outlive the page.
 */
#include "drive/widgets/drive_page.h"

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

DrivePage::DrivePage(DrivePageState& state, Options options, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _options(std::move(options))
    , _sync(state.sync())
{
    // Filled in here so that the pdfReady handler can call openPdf untested. navigate has no
    // default and is tested where it is used.
    if (!_options.openPdf)
        _options.openPdf = [](QWidget* parent, const QString& title, const QByteArray& bytes) {
            openPdfReader(parent, title, bytes, QString());
        };
    setAccessibleName(QStringLiteral("Pellara Drive"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _rebuild.setSingleShot(true);
    // With interval 0 the timer fires once control is back in the event loop, after the code that
    // emitted the changes has finished.
    _rebuild.setInterval(0);
    connect(&_rebuild, &QTimer::timeout, this, &DrivePage::_render);
    connect(&_state, &DrivePageState::changed, this, &DrivePage::_render);
    connect(&_state, &DrivePageState::say, this, [](const QString& text) { MessageBar::instance().show(text); });
    connect(&_state, &DrivePageState::pdfReady, this,
        [this](const QString& title, const QByteArray& bytes) { _options.openPdf(this, title, bytes); });
    connect(&_state, &DrivePageState::uploadsToConfirm, this, &DrivePage::_confirmUploads);
    connect(&_sync, &DriveSync::changed, this, &DrivePage::_schedule);
    connect(&Theme::instance(), &Theme::changed, this, &DrivePage::_schedule);
    _state.reload(); // the folder may have changed while the page was away
    // Draws even if reload() signalled nothing, so the page has content from the start. It comes
    // last because it needs _layout and the timer set up.
    _render();
}

// The answer is given here, while the page's members still exist; the dialog is a child and is
// destroyed only afterwards, by the base class. _confirm becomes null by itself when the dialog is
// deleted, so a page without a question answers nothing.
DrivePage::~DrivePage()
{
    // A question left open goes with the page, and uploads stay as they were.
    if (_confirm)
        _state.answerUploads(false);
}

void DrivePage::_confirmUploads(const QList<UploadPlan>& plans)
{
    auto* dialog = new UploadConfirmDialog(plans, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only Accepted counts as yes; Escape or closing the window ends in Rejected and so sends
    // false.
    connect(
        dialog, &QDialog::finished, this, [this](int result) { _state.answerUploads(result == QDialog::Accepted); });
    _confirm = dialog;
    // open() returns at once and blocks only the window, where exec() would run a nested event
    // loop inside the signal handler. The answer therefore comes through finished.
    dialog->open();
}

// Starting a running timer only restarts it, so five changes in a row still give one _render.
void DrivePage::_schedule()
{
    _rebuild.start();
}

// Equal stretches above and below keep the content in the middle. Adding it to the column also
// makes it a child of the holder, so it is deleted along with it.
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
    // This drawing already shows what a waiting one would, so the pending timer is dropped.
    _rebuild.stop();
    // A rebuild keeps the keyboard where it was: the control of the same name gets the focus.
    QString focused;
    if (QWidget* f = focusWidget(); f && _content && _content->isAncestorOf(f))
        focused = f->accessibleName();
    if (_content) {
        // The drawing may have been set off by a click on a button inside the old content, so
        // deleting it directly would destroy the sender during its own signal. Hiding it takes it
        // out of the layout until the event loop deletes it.
        _content->hide();
        _content->deleteLater();
    }
    const ColorScheme& c = Theme::instance().scheme();
    // The order decides when several hold: a login waiting in the browser goes before restoring,
    // and both go before the signed-in face.
    if (_state.waitingBrowser()) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setSpacing(16);
        column->addWidget(busy(box), 0, Qt::AlignHCenter);
        column->addWidget(new QLabel(QStringLiteral("Termine o login no navegador."), box), 0, Qt::AlignHCenter);
        auto* cancel = new PageButton(PageButton::Style::outlined, QStringLiteral("Cancelar"), QString(), box);
        connect(cancel, &QPushButton::clicked, &_state, &DrivePageState::cancelLogin);
        column->addWidget(cancel, 0, Qt::AlignHCenter);
        _content = _centred(box);
    } else if (_state.restoring()) {
        _content = _centred(busy(this));
    } else if (_state.signedIn()) {
        _content = _signedIn();
    } else {
        _content = _signedOut();
    }
    QPalette p = _content->palette();
    p.setColor(QPalette::Window, c.surface);
    _content->setPalette(p);
    // A plain QWidget does not paint its background unless asked. The colour is read at each
    // drawing, which is why a theme change also schedules one.
    _content->setAutoFillBackground(true);
    _layout->addWidget(_content);
    _content->show();
    // The first match that can take focus wins. Labels sharing the name are passed over by their
    // focus policy, and a disabled control is skipped, as with "Sincronizar agora" during a run. A
    // control without an accessible name cannot be found again.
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
    connect(enter, &QPushButton::clicked, &_state, &DrivePageState::login);
    column->addWidget(enter, 0, Qt::AlignHCenter);
    // The message appears only when the state holds an error; it wraps, so a long one does not
    // widen the page.
    if (const std::optional<QString>& failure = _state.error()) {
        auto* error = new QLabel(*failure, box);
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
    // An empty path stands for the top of the workspace.
    connect(top, &QPushButton::clicked, this, [this] { _state.go({}); });
    crumbs->addWidget(top);
    const QList<DriveItem>& path = _state.path();
    for (qsizetype i = 0; i < path.size(); ++i) {
        crumbs->addWidget(new QLabel(QStringLiteral("/"), header));
        auto* crumb = textButton(path[i].name, header);
        crumb->setFont(strong);
        // Each crumb keeps its own copy of the path up to itself: in A/B/C, B has i = 1 and mid(0,
        // 2) gives A, B. The copy stays valid when the state replaces its path.
        connect(crumb, &QPushButton::clicked, this, [this, upTo = path.mid(0, i + 1)] { _state.go(upTo); });
        crumbs->addWidget(crumb);
    }
    crumbs->addStretch(1);
    left->addLayout(crumbs);
    if (const std::optional<QString>& address = _state.email(); address && !address->isEmpty()) {
        auto* email = new QLabel(*address, header);
        email->setStyleSheet(QStringLiteral("color: %1; padding-left: 8px;").arg(c.onSurfaceVariant.name()));
        left->addWidget(email);
    }
    headerRow->addLayout(left, 1);
    auto* out = textButton(QStringLiteral("Sair"), header);
    connect(out, &QPushButton::clicked, &_state, &DrivePageState::logout);
    headerRow->addWidget(out, 0, Qt::AlignTop);
    column->addWidget(header);

    column->addWidget(new WorkspaceBar(
        _state.workspace(), _sync, [this](const DriveWorkspace& ws) { _state.selectWorkspace(ws); }, face));
    column->addWidget(new DriveSyncBar(
        _sync,
        [this] {
            // Before the first sync the folder may not be there yet.
            QDir().mkpath(_sync.root());
            if (_options.navigate)
                _options.navigate(_sync.root());
        },
        face));
    // The switch only passes the wish on to setUpload; its position is read again from uploadOn()
    // at the next drawing.
    column->addWidget(new UploadSwitch(
        _sync.uploadOn(), _state.checkingUploads(), [this](bool on) { _state.setUpload(on); }, face));
    column->addWidget(new Divider(face));

    using Listing = DrivePageState::Listing;
    const Listing listing = _state.listing();
    // A listing not yet asked for looks like one on its way. Failure is tested before emptiness,
    // so a folder that could not be listed is not announced as empty.
    if (listing == Listing::pending || listing == Listing::none) {
        column->addWidget(_centred(busy(face)), 1);
    } else if (listing == Listing::failed) {
        column->addWidget(new CenteredMessage(_state.listingError(), face), 1);
    } else if (_state.items().isEmpty()) {
        column->addWidget(new CenteredMessage(QStringLiteral("Pasta vazia."), face), 1);
    } else {
        QScrollArea* scroll = pageScrollArea(face);
        scroll->setAccessibleName(QStringLiteral("Itens da pasta"));
        auto* list = new QWidget(scroll);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        const bool parentOff = _state.parentOff();
        for (const DriveItem& item : _state.items()) {
            // The item is captured by value, as the state may replace its list before the tap
            // comes.
            rows->addWidget(new DriveItemTile(
                item, parentOff, _sync,
                [this, item] {
                    if (item.isFolder)
                        _state.go(_state.path() + QList<DriveItem> { item });
                    else
                        _state.openFile(item);
                },
                list));
        }
        // Takes up the spare height, so that a few rows stay together at the top.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    return face;
}

} // namespace pellara::drive

#include "moc_drive_page.cpp"
