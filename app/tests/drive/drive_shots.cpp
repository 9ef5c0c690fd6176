// Pictures of the drive page for a look by eye: drive_shots out_dir [light|dark]. Runs
// against the drive service stand-in with a session that needs no keychain or browser.
#include "drive/drive_sync.h"
#include "drive/widgets/drive_bars.h"
#include "drive/widgets/drive_page.h"
#include "drive/widgets/upload_confirm_dialog.h"
#include "drive_service_fixture.h"
#include "test_support.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pellara;
using namespace pellara::drive;

namespace {

// Renders the drive page in its main states and saves each as a PNG, driven by main against a
// DriveService seeded with files. One shared Session holds the token that both the sync's
// callbacks and the page's ShotAccount read, so setting it there signs both in. The steps run in a
// fixed order, because each picture builds on the cloud content and the local folder left by the
// one before. NoTimer drops the callback it is given, so no run starts from a timer while a
// picture is being set up.
struct NoTimer : SyncTimer {
    void start(int, std::function<void()>) override { }
};

// An empty token is the signed-out state. It is held through a shared_ptr by the sync's lambdas
// and by each page's account, so a change made in main is seen at their next read.
struct Session {
    std::optional<QString> token;
};

class ShotAccount : public DriveAccount {
public:
    explicit ShotAccount(std::shared_ptr<Session> s)
        : _s(std::move(s))
    {
    }
    // The explicit optional is a copy: QCoro moves from what co_return is given, and the session's
    // token must still be there for the next read.
    QCoro::Task<std::optional<QString>> savedToken() override { co_return std::optional<QString>(_s->token); }
    QCoro::Task<std::optional<QString>> savedEmail() override
    {
        co_return std::optional<QString>(QStringLiteral("ana@pellara.tech"));
    }
    QCoro::Task<QString> login() override
    {
        // Far longer than the 250 ms a picture waits, so the page is still waiting for the login
        // when it is taken.
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return QString();
    }
    void cancel() override { }
    QCoro::Task<> logout() override
    {
        _s->token.reset();
        co_return;
    }

private:
    std::shared_ptr<Session> _s;
};

// Searches the whole tree under `in` and gives the first match, or null when there is none.
// isVisible() holds only when the ancestors are shown too, so the window must be shown before this
// is asked. The names passed are the accessible names in the interface's language.
template <typename T = QAbstractButton> T* named(QWidget& in, const QString& name)
{
    for (T* w : in.findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Moves the file's modification time ten minutes into the past. setFileTime needs an open file,
// and ReadWrite opens it without cutting its content, which WriteOnly would do.
void old(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/drive-shots");
    // Anything but exactly "dark", a missing argument included, gives the light theme.
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    QDir().mkpath(out);
    Theme::instance().setDark(dark);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // The theme goes into the file name, so a light and a dark run can share one folder: "listing"
    // becomes listing-light.png or listing-dark.png.
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");

    test::DriveService service({ QStringLiteral("--workspace"), QStringLiteral("7:Equipe Produto") });
    service.put(QStringLiteral("Contratos/Acordo 2026.pdf"), QByteArray(180000, 'p'));
    service.put(QStringLiteral("Notas/plano.txt"), "plano");
    service.put(QStringLiteral("Fotos/praia.jpg"), QByteArray(2400000, 'j'));
    service.put(QStringLiteral("Relatório anual.pdf"), QByteArray(1250000, 'r'));
    service.put(QStringLiteral("orçamento.xlsx"), QByteArray(48000, 'x'));
    service.put(QStringLiteral("leia-me.txt"), "leia");
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/PellaraDrive");
    auto session = std::make_shared<Session>();
    DriveSync::Services s;
    s.accountsUrl = s.driveUrl = service.url();
    s.savedToken
        = [session]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(session->token); };
    s.signOut = [session]() -> QCoro::Task<> {
        session->token.reset();
        co_return;
    };
    s.makeTimer = [] { return std::make_unique<NoTimer>(); };
    DriveSync sync(root, std::move(s));

    // Each page its own state, so that each picture starts from the saved session.
    std::unique_ptr<DrivePageState> state;
    // Declared after `state` so that it is destroyed first: the page is a child of the window and
    // refers to *state, which must outlive it.
    QWidget window;
    window.resize(1000, 640);
    auto makePage = [&] {
        DrivePageState::Options o;
        o.sync = &sync;
        o.driveUrl = service.url();
        o.makeAccount = [session] { return std::make_shared<ShotAccount>(session); };
        // Assigning here destroys the previous state, so a page built on it has to be deleted
        // before makePage is called again.
        state = std::make_unique<DrivePageState>(std::move(o));
        auto* page = new DrivePage(*state, {}, &window);
        page->resize(window.size());
        page->show();
        return page;
    };
    // qWait keeps the event loop turning for 250 ms, so pending layout and painting are done
    // before the widget is grabbed.
    auto shot = [&](QWidget& what, const QString& name) {
        QTest::qWait(250);
        what.grab().save(out + QLatin1Char('/') + name + suffix);
    };
    window.show();

    DrivePage* page = makePage();
    (void)pellara::test::waitUntil([&] { return page->face() == QLatin1String("signedOut"); }, 5000);
    shot(window, QStringLiteral("signed-out"));
    // Starts ShotAccount::login, which stays pending and so holds the page in its waiting look.
    named(*page, QStringLiteral("Entrar com Pellara"))->click();
    shot(window, QStringLiteral("waiting-browser"));
    // Has to happen before the next makePage, which replaces the state this page refers to.
    delete page;

    // The token the service accepts; from here on the sync and a newly made page find a saved
    // session.
    session->token = test::DriveService::token;
    sync.syncNow();
    (void)pellara::test::waitUntil([&] { return !sync.running(); }, 30000);
    // Leave the photos folder in the cloud and one file deleted here.
    for (const QJsonValue& item : service.dump())
        if (item.toObject().value(QLatin1String("path")).toString() == QLatin1String("Fotos"))
            sync.setKeep(item.toObject().value(QLatin1String("id")).toString(), false);
    (void)pellara::test::waitUntil([&] { return !sync.running(); }, 30000);
    // Removed after the run has ended, with no further run before the picture, so the file is
    // still missing when the listing is shown.
    QFile::remove(root + QStringLiteral("/Arquivos Pessoais/leia-me.txt"));
    page = makePage();
    (void)pellara::test::waitUntil([&] { return page->listingReady(); }, 10000);
    shot(window, QStringLiteral("listing"));

    // A run held on slow downloads.
    service.put(QStringLiteral("Novos/rascunho.txt"), "r1");
    service.put(QStringLiteral("Novos/capa.png"), QByteArray(90000, 'c'));
    // Each download is held for 1500 ms, well over the 250 ms that shot waits, so the run is still
    // busy when the picture is taken.
    service.fault(QJsonObject { { "kind", "slow" }, { "path", "/download" }, { "delay_ms", 1500 }, { "times", -1 } });
    sync.syncNow();
    (void)pellara::test::waitUntil([&] { return sync.currentPath().has_value(); }, 10000);
    shot(window, QStringLiteral("syncing"));
    (void)pellara::test::waitUntil([&] { return !sync.running(); }, 30000);
    service.clearFaults();

    // The question before uploads go on.
    test::writeFile(root + QStringLiteral("/Arquivos Pessoais/Notas/plano.txt"), "plano revisto");
    old(root + QStringLiteral("/Arquivos Pessoais/Notas/plano.txt"));
    for (const QString& name : { QStringLiteral("ideias.md"), QStringLiteral("lista de compras.txt") }) {
        test::writeFile(root + QStringLiteral("/Arquivos Pessoais/Notas/") + name, name.toUtf8());
        old(root + QStringLiteral("/Arquivos Pessoais/Notas/") + name);
    }
    // Together with the edited plano.txt and the two new notes, this gives the dialog a rename, an
    // edit and additions to list.
    QFile::rename(root + QStringLiteral("/Arquivos Pessoais/Relatório anual.pdf"),
        root + QStringLiteral("/Arquivos Pessoais/Relatório anual 2026.pdf"));
    named(*page, QStringLiteral("Enviar para a nuvem o que eu criar, editar ou renomear na pasta do Drive"))->click();
    // Set inside the wait's condition, which looks again on each check; it stays null if no dialog
    // was found.
    UploadConfirmDialog* dialog = nullptr;
    (void)pellara::test::waitUntil(
        [&] { return (dialog = page->findChild<UploadConfirmDialog*>()) && dialog->isVisible(); }, 10000);
    if (dialog) {
        shot(*dialog, QStringLiteral("upload-confirm"));
        shot(window, QStringLiteral("upload-checking"));
    }
    return 0;
}
