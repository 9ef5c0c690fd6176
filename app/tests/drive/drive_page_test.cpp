// The drive page end to end against the stand-in: sign in, choose a workspace, sync, edit a
// file here, confirm uploads, and find the edit in the service; item states and the texts of
// the upload question.
#include "accessibility.h"
#include "core/app_error.h"
#include "drive/drive_sync.h"
#include "drive/upload_confirmation.h"
#include "drive/widgets/drive_bars.h"
#include "drive/widgets/drive_page.h"
#include "drive/widgets/upload_confirm_dialog.h"
#include "drive_service_fixture.h"
#include "test_support.h"
#include "ui/message_bar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoroTimer>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::drive;

namespace {

// The callback is dropped, so no timed sync starts in the middle of a test; syncs come from what
// the test itself does.
struct NoTimer : SyncTimer {
    void start(int, std::function<void()>) override { }
};

// The session without a keychain or a browser: login() waits until the test lets it through,
// or ends with "Login cancelado." when cancelled, as the real one does.
struct Session {
    // Empty means signed out. login() fills it, and both logout() and the sync's signOut clear it.
    std::optional<QString> token;
    bool letIn = false;
    bool cancelled = false;
};

// Holds no state of its own. The test, the account and the sync's savedToken and signOut share one
// Session, so a sign-in or sign-out through one of them is seen by the others at once.
class FakeAccount : public DriveAccount {
public:
    explicit FakeAccount(std::shared_ptr<Session> s)
        : _s(std::move(s))
    {
    }
    QCoro::Task<std::optional<QString>> savedToken() override { co_return std::optional<QString>(_s->token); }
    QCoro::Task<std::optional<QString>> savedEmail() override
    {
        co_return _s->token ? std::optional<QString>(QStringLiteral("teste@pellara.tech")) : std::nullopt;
    }
    QCoro::Task<QString> login() override
    {
        // Without this, a cancel left over from an earlier attempt would end the new one at once.
        // letIn is not reset, so once the test has set it, later logins pass straight through.
        _s->cancelled = false;
        for (;;) {
            if (_s->cancelled) // checked first: a cancel wins over a later let-in
                throw AppError(QStringLiteral("Login cancelado."));
            if (_s->letIn)
                break;
            // Hands control back to the event loop between checks. Spinning here would keep the
            // test, which runs on the same loop, from ever setting letIn or cancelled.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        // Stored before the return, so whoever resumes after login() already finds the token
        // through savedToken().
        _s->token = test::DriveService::token;
        co_return QString(test::DriveService::token);
    }
    // Just leaves a mark; login() throws when it next wakes, some 5 ms later at most if the loop
    // is free.
    void cancel() override { _s->cancelled = true; }
    QCoro::Task<> logout() override
    {
        _s->token.reset();
        co_return;
    }

private:
    std::shared_ptr<Session> _s;
};

// The order of the members matters. root is built from dir, and destruction runs backwards: state
// goes before the sync it points to, and sync before the folder and the service it uses. Pages
// hold callbacks into this object, so a test must declare them after its World.
struct World {
    test::DriveService service { { "--workspace", "7:Equipe" } };
    QTemporaryDir dir;
    QString root = dir.path() + "/PellaraDrive";
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::unique_ptr<DriveSync> sync;
    std::unique_ptr<DrivePageState> state;
    QString navigated;
    QString pdfTitle;
    QByteArray pdfBytes;

    World()
    {
        DriveSync::Services s;
        s.accountsUrl = s.driveUrl = service.url();
        // Captures a copy of the shared pointer instead of this, so the function keeps the Session
        // alive by itself.
        s.savedToken = [session = session]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(session->token);
        };
        s.signOut = [session = session]() -> QCoro::Task<> {
            session->token.reset();
            co_return;
        };
        s.makeTimer = [] { return std::make_unique<NoTimer>(); };
        sync = std::make_unique<DriveSync>(root, std::move(s));
    }
    // Made at the first page, as the process-wide one; outlives the pages.
    DrivePageState& pageState()
    {
        if (!state) {
            DrivePageState::Options o;
            o.sync = sync.get();
            o.driveUrl = service.url();
            // Accounts made here are separate objects but share the one Session, so it does not
            // matter how often this is called.
            o.makeAccount = [s = session] { return std::make_shared<FakeAccount>(s); };
            state = std::make_unique<DrivePageState>(std::move(o));
        }
        return *state;
    }
    std::unique_ptr<DrivePage> page()
    {
        DrivePage::Options o;
        // The two callbacks record what the page asks for instead of opening anything; tests read
        // navigated, pdfTitle and pdfBytes afterwards.
        o.navigate = [this](const QString& path) { navigated = path; };
        o.openPdf = [this](QWidget*, const QString& title, const QByteArray& bytes) {
            pdfTitle = title;
            pdfBytes = bytes;
        };
        auto p = std::make_unique<DrivePage>(pageState(), std::move(o));
        p->resize(1000, 640);
        // Needed for the lookups: named() and tile() skip widgets that are not visible, and
        // children of a window never shown are not.
        p->show();
        return p;
    }
};

// Finds a control by its exact accessible name, so a lost or changed name fails the test as well.
// Gives null when no visible widget matches.
template <typename T = QAbstractButton> T* named(QWidget& in, const QString& name)
{
    for (T* w : in.findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// The sync stopped, the listing is in and the page has drawn what they changed.
bool settled(World& w, DrivePage& page)
{
    // The three must hold in the same check: the sync may have stopped while the listing still
    // loads, or the listing may be in but not drawn. After 30 seconds this gives false, so callers
    // have to assert it.
    return test::waitUntil([&] { return !w.sync->running() && page.listingReady() && !page.renderPending(); }, 30000);
}

// Look tiles up again after a redraw instead of keeping the pointer, as the test of the unticked
// folder does with "Notas".
DriveItemTile* tile(DrivePage& page, const QString& name)
{
    for (DriveItemTile* t : page.findChildren<DriveItemTile*>())
        if (t->nameButton()->text() == name && t->isVisible())
            return t;
    return nullptr;
}

QStringList unnamed(QWidget& in)
{
    return test::unnamedControls(&in);
}

} // namespace

TEST(DrivePage, SignInChooseWorkspaceSyncEditAndUpload)
{
    World w;
    w.service.put("plano.txt", "versão 1", "ws_corp_7");
    w.service.put("Notas/leia.txt", "pessoal");
    // The ending is in upper case on purpose: it must still count as a PDF when clicked below.
    w.service.put("Ata.PDF", "%PDF-1.4 ata");
    auto page = w.page();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->face() == "signedOut"; }, 5000));
    ASSERT_TRUE(unnamed(*page).isEmpty());

    named(*page, "Entrar com Pellara")->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->face() == "waiting"; }, 5000));
    ASSERT_TRUE(named(*page, "Cancelar"));
    w.session->letIn = true;
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->face() == "signedIn"; }, 5000));
    EXPECT_TRUE(w.sync->timerActive()); // signing in starts the sync
    ASSERT_TRUE(settled(w, *page));
    ASSERT_TRUE(tile(*page, "Notas"));
    tile(*page, "Ata.PDF")->nameButton()->click(); // opened from its bytes, not from the disk
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !w.pdfBytes.isEmpty(); }, 10000));
    EXPECT_EQ(w.pdfTitle, "Ata.PDF");
    EXPECT_EQ(w.pdfBytes, "%PDF-1.4 ata");
    EXPECT_EQ(unnamed(*page), QStringList());
    named(*page, "Abrir pasta no disco")->click();
    EXPECT_EQ(w.navigated, w.root);

    QAbstractButton* equipe = named(*page, "Workspace Equipe");
    ASSERT_TRUE(equipe);
    equipe->click();
    ASSERT_TRUE(settled(w, *page));
    EXPECT_EQ(page->workspace().id, "ws_corp_7");
    DriveItemTile* plano = tile(*page, "plano.txt");
    ASSERT_TRUE(plano);
    EXPECT_EQ(plano->status(), DiskStatus::onDisk);
    plano->nameButton()->click();
    EXPECT_EQ(MessageBar::instance().text(), "Por enquanto só PDFs abrem aqui.");

    // Edited here, with a time well before the upload's ten-second window.
    const QString local = w.root + "/Equipe/plano.txt";
    // Proves that the first version came down before it is overwritten; otherwise the edit would
    // look like a new file.
    ASSERT_EQ(test::readFile(local), "versão 1");
    test::writeFile(local, "versão 2, editada aqui");
    // The time is set after the writing, which would itself set it to now. ReadWrite opens the
    // file without emptying it, where WriteOnly alone would truncate.
    QFile file(local);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    file.close();

    // The click alone does not send anything yet: it brings up the question, and the upload
    // follows when "Ligar" is pressed.
    named(*page, "Enviar para a nuvem o que eu criar, editar ou renomear na pasta do Drive")->click();
    UploadConfirmDialog* dialog = nullptr;
    // The lambda also stores the dialog it finds. It does not exist right after the click, so the
    // pointer is checked before isVisible().
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return (dialog = page->findChild<UploadConfirmDialog*>()) && dialog->isVisible(); }, 10000));
    EXPECT_EQ(dialog->findChild<QLabel*>("heading")->text(), "Ao ligar, este item sobe agora:");
    // The path starts with the workspace's label, the same as its folder under root.
    EXPECT_EQ(dialog->findChild<QLabel*>("lines")->text(), "Alterado: Equipe/plano.txt");
    EXPECT_EQ(unnamed(*dialog), QStringList());
    named(*dialog, "Ligar")->click();
    // Asks the service itself for the content, so neither the page nor the sync can report an
    // upload that did not arrive.
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return w.service.files("ws_corp_7").value("plano.txt") == "versão 2, editada aqui"; }, 30000));
    EXPECT_TRUE(QFileInfo::exists(w.root + "/.pellara/explorer-upload.on"));
    ASSERT_TRUE(settled(w, *page));

    named(*page, "Sair")->click();
    // Checked without waiting: the page has to show the signed-out face, stop the timer and drop
    // the token within the click.
    EXPECT_EQ(page->face(), "signedOut");
    EXPECT_FALSE(w.sync->timerActive());
    EXPECT_FALSE(w.session->token);
}

// Switching to another section destroys the page; a sign-in waiting in the browser goes on.
TEST(DrivePage, ASignInOutlivesThePage)
{
    World w;
    auto page = w.page();
    ASSERT_TRUE(test::waitUntil([&] { return page->face() == "signedOut"; }));
    named(*page, "Entrar com Pellara")->click();
    ASSERT_TRUE(test::waitUntil([&] { return page->face() == "waiting"; }));
    // login() is still asleep in its loop at this point. What it resumes into must belong to the
    // page state, not to the page destroyed here.
    page.reset();

    w.session->letIn = true;
    // Waits for any end of the waiting, good or bad, so that a failure shows its error text below
    // instead of a bare timeout.
    ASSERT_TRUE(test::waitUntil([&] { return w.pageState().face() != "waiting"; }));
    page = w.page();
    ASSERT_EQ(page->face().toStdString(), "signedIn") << w.pageState().error().value_or("").toStdString();
    ASSERT_TRUE(settled(w, *page));
    // Gathered in a list so that a failure prints the texts that were on screen.
    QStringList shown;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible())
            shown.append(label->text());
    EXPECT_TRUE(shown.contains("teste@pellara.tech")) << shown.join(" | ").toStdString();
}

TEST(DrivePage, UntickedFolderShowsItsItemsOffAndDeletesNothing)
{
    World w;
    w.service.put("Notas/a.txt", "alfa");
    // Signed in by planting the token, without going through login().
    w.session->token = test::DriveService::token;
    w.sync->syncNow();
    auto page = w.page();
    ASSERT_TRUE(settled(w, *page));
    DriveItemTile* notas = tile(*page, "Notas");
    ASSERT_TRUE(notas);
    notas->keepBox()->click();
    EXPECT_EQ(MessageBar::instance().text(),
        "Não será mais baixado. O que já está no disco continua lá, você apaga se quiser.");
    ASSERT_TRUE(settled(w, *page));
    tile(*page, "Notas")->nameButton()->click();
    ASSERT_TRUE(settled(w, *page));
    DriveItemTile* a = tile(*page, "a.txt");
    ASSERT_TRUE(a);
    // The state comes from the folder above: a.txt was not unticked itself and is still on disk,
    // yet it shows as off. Its box is locked, because the choice belongs to the folder.
    EXPECT_EQ(a->status(), DiskStatus::off);
    EXPECT_FALSE(a->keepBox()->isEnabled());
    EXPECT_FALSE(a->keepBox()->isChecked());
    EXPECT_EQ(a->keepBox()->toolTip(), "A pasta acima está desmarcada");
    EXPECT_EQ(test::readFile(w.root + "/Arquivos Pessoais/Notas/a.txt"), "alfa");
}

TEST(UploadConfirmation, HeadingsAndTheCutAtTwoHundred)
{
    EXPECT_EQ(confirmHeading(0).toStdString(),
        "Hoje não há nada para enviar. A partir de agora, o que você criar, "
        "editar ou renomear sobe sozinho.");
    EXPECT_EQ(confirmHeading(1).toStdString(), "Ao ligar, este item sobe agora:");
    EXPECT_EQ(confirmHeading(3).toStdString(), "Ao ligar, estes 3 itens sobem agora:");

    // 248 new files, one update and one move make 250 lines, 50 over the cut. The zero padding
    // gives n000 to n247, so sorting by name keeps the order of the numbers.
    UploadPlan plan;
    for (int i = 0; i < 248; ++i)
        plan.newFiles.append(QStringLiteral("W/n%1").arg(i, 3, 10, QLatin1Char('0')));
    plan.updates.insert("W/editado.txt", CloudFile {});
    // The key is the new path and the value holds the old one, which is why the line reads from
    // velho to novo.
    plan.moves.insert("W/novo nome.txt", CloudFile { "personal", "id1", "W/velho.txt", "", 3, false });
    const QStringList lines = confirmLines({ plan });
    ASSERT_EQ(lines.size(), 250);
    // New files come first, then updates, then moves: indexes 0 to 247, 248 and 249.
    EXPECT_EQ(lines[0], "Novo: W/n000");
    EXPECT_EQ(lines[248], "Alterado: W/editado.txt");
    EXPECT_EQ(lines[249].toStdString(), "Renomeado: W/velho.txt → W/novo nome.txt");
    const QStringList shown = confirmShown(lines);
    // 200 lines and one closing line that counts the rest: 250 - 200 = 50.
    ASSERT_EQ(shown.size(), 201);
    EXPECT_EQ(shown[199], "Novo: W/n199");
    EXPECT_EQ(shown[200].toStdString(), "… e mais 50");
    // Exactly 200 lines fit, so no closing line is added.
    EXPECT_EQ(confirmShown(lines.mid(0, 200)).size(), 200);
}
