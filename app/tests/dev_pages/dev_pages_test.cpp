// The Docker and simulators pages against the real engine with recording fakes on its PATH:
// Docker absent, stopped, running, hanging or printing junk; prune and reset answers; the
// runtimes list, its empty state and a failing deletion.
#include "accessibility.h"
#include "core/format_bytes.h"
#include "dev_pages/dev_records.h"
#include "dev_pages/docker_state.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/dev_rows.h"
#include "dev_pages/widgets/docker_page.h"
#include "dev_pages/widgets/simulators_page.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "test_support.h"
#include "ui/confirm_dialog.h"
#include "ui/page_buttons.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// The dialog is a window of its own, so it is looked for among the top-level widgets, repeatedly,
// because it may open after the click returns. If none appears in time the result is null, which
// callers must check before using it.
ConfirmDialog* openDialog()
{
    ConfirmDialog* found = nullptr;
    (void)pellara::test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Flattens each row to "title | trailing", or the title alone when nothing trails, so a whole page
// compares as one list.
QStringList rowTexts(const QList<InfoRow*>& rows)
{
    QStringList out;
    for (InfoRow* r : rows)
        out << (r->trailing().isEmpty() ? r->title() : r->title() + QStringLiteral(" | ") + r->trailing());
    return out;
}

// One JSON object per line, as docker prints with this format, and not an array. Sizes are decimal
// text, and the percentage after the reclaimable size has to be ignored.
const QByteArray systemDf
    = R"J({"Type":"Images","TotalCount":"3","Active":"1","Size":"2.5GB","Reclaimable":"1.2GB (48%)"}
{"Type":"Local Volumes","TotalCount":"2","Active":"2","Size":"300MB","Reclaimable":"0B"})J";

// A single object, unlike the summary above. The smaller image comes first, so the page's order,
// node before postgres, cannot be simply the one docker printed.
const QByteArray inventory = R"({"Images":[{"Repository":"postgres","Tag":"16","Size":"400MB"},)"
                             R"({"Repository":"node","Tag":"20","Size":"1.1GB"}],"Containers":[],)"
                             R"("Volumes":[{"Name":"pgdata","Size":"250MB","Links":"1"}],)"
                             R"("BuildCache":[{"Size":"2GB"}]})";

// Member order matters: the window is destroyed first, taking the pages with it, then the client
// whose state they use, and last the engine the client talks to.
class Docker : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = engine.client();
        window.resize(900, 700);
    }
    // docker answering each subcommand; pgrep finding Docker Desktop when `appRunning`.
    void runningDocker(bool appRunning, const QByteArray& prune = "Total reclaimed space: 1.5GB")
    {
        // "$*" joins the arguments, so each branch matches one complete command line; a command
        // without a branch prints nothing and succeeds. The quoted heredoc marker keeps the shell
        // from touching the JSON.
        engine.addScript(QStringLiteral("docker"),
            "case \"$*\" in\n"
            "  'system df --format {{json .}}') cat <<'X'\n"
                + systemDf
                + "\nX\n;;\n"
                  "  'system df -v --format {{json .}}') cat <<'X'\n"
                + inventory + "\nX\n;;\n  'system prune -f') echo '" + prune
                + "';;\n"
                  "  'builder prune -f') printf 'ID\\tRECLAIMABLE\\tSIZE\\nTotal:\\t2GB\\n';;\nesac\n");
        // Follows pgrep's own convention: a process number and exit status 0 when something
        // matches, status 1 when nothing does.
        engine.addTool(QStringLiteral("pgrep"), appRunning ? "4242\n" : "", appRunning ? 0 : 1);
    }
    // Waits until the first answer has replaced the spinner. The page is returned even if that
    // never happens, so tests check its state first. The window owns it.
    DockerPage* show()
    {
        // The state belongs to the client: asking for it again with the same client gives the same
        // object, which is how tests can listen to notices caused by a page.
        auto* page = new DockerPage(DockerState::of(*client), &window);
        page->resize(window.size());
        window.show();
        (void)pellara::test::waitUntil([&] { return page->shownState() != QLatin1String("pending"); });
        return page;
    }
    test::EngineFixture engine;
    std::unique_ptr<EngineClient> client;
    QWidget window;
};

} // namespace

TEST_F(Docker, AbsentSaysSoAndNothingElse)
{
    DockerPage* page = show();
    EXPECT_EQ(page->shownState(), QStringLiteral("message"));
    EXPECT_EQ(page->message(), QStringLiteral("O Docker não está instalado"));
    // With no docker on the PATH, the engine does not even ask whether Docker Desktop is running.
    EXPECT_TRUE(engine.calls(QStringLiteral("pgrep")).isEmpty());
}

TEST_F(Docker, StoppedDaemonDisablesPruneOnly)
{
    // The virtual disk is looked for under the fixture's home, so the machine's real Docker
    // Desktop plays no part.
    const QString data = engine.home() + "/.docker/desktop/vms/0/data";
    test::writeFile(data + "/Docker.raw", QByteArray(4096, 'r'));
    engine.addTool(QStringLiteral("docker"), "Cannot connect to the Docker daemon", 1);
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    // du counts in KB, so 24 is the space in use, while the apparent size is the file's length:
    // 4096 / 1024 = 4.0 KB. Two different numbers show that neither is taken for the other.
    engine.addTool(QStringLiteral("du"), "24\tx\n");
    DockerPage* page = show();
    ASSERT_EQ(page->shownState(), QStringLiteral("list"));
    const QList<InfoRow*> rows = page->rows();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0]->title(), QStringLiteral("O Docker não está rodando"));
    EXPECT_EQ(rows[1]->title(), QStringLiteral("Disco virtual: 24.0 KB em uso (aparente 4.0 KB)"));
    EXPECT_EQ(rows[1]->subtitle(), data + QStringLiteral("/Docker.raw\nDaemon: desligado"));
    // Both prunes need the daemon. Erasing the virtual disk works on the file, so the reset stays
    // available while Docker is stopped.
    EXPECT_FALSE(page->pruneButton()->isEnabled());
    ASSERT_TRUE(page->resetButton());
    EXPECT_TRUE(page->resetButton()->isEnabled());
    EXPECT_FALSE(page->pruneBuildCacheButton()->isEnabled());
}

TEST_F(Docker, StoppedDaemonWithoutDesktopSaysWhatToRun)
{
    struct Case {
        QByteArray error;
        const char* serviceFile;
        QString title;
        QString hint;
    };
    // The error text tells a stopped daemon from a refused one, which gets another title and a
    // group change instead of a start command. For a stopped daemon, a user service file in the
    // home folder turns the sudo command into the --user one.
    for (const Case& c : {
             Case { "Cannot connect to the Docker daemon at unix:///var/run/docker.sock.", nullptr,
                 "O Docker não está rodando", "Para iniciá-lo, execute: sudo systemctl start docker" },
             Case { "Cannot connect to the Docker daemon", "/.config/systemd/user/docker.service",
                 "O Docker não está rodando", "Para iniciá-lo, execute: systemctl --user start docker" },
             Case { "permission denied while trying to connect to the Docker daemon socket", nullptr,
                 "Sem permissão para usar o Docker",
                 "Para usar o Docker sem sudo, execute sudo usermod -aG docker $USER e entre de novo na sessão." },
         }) {
        // A new engine for each case, so that the service file and the fakes of one cannot
        // influence the next.
        test::EngineFixture e;
        if (c.serviceFile)
            test::writeFile(e.home() + c.serviceFile, "[Service]\n");
        e.addTool(QStringLiteral("docker"), c.error, 1);
        e.addTool(QStringLiteral("pgrep"), "", 1);
        auto other = e.client();
        // Kept by reference because the hint is read from the state, while title and view come
        // from the page.
        DockerState& state = DockerState::of(*other);
        auto* page = new DockerPage(state, &window);
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() != QLatin1String("pending"); }));
        EXPECT_EQ(page->shownState(), QStringLiteral("stopped")) << c.error.constData();
        EXPECT_EQ(page->message(), c.title);
        EXPECT_EQ(state.daemonDownHint(), c.hint);
        EXPECT_FALSE(page->resetButton()) << "no virtual disk: nothing to erase";
        // The window outlives this round's client and state, so the page has to go before they do.
        delete page;
    }
}

TEST_F(Docker, RunningShowsBreakdownInventoryAndPrunes)
{
    runningDocker(false);
    DockerPage* page = show();
    ASSERT_EQ(page->shownState(), QStringLiteral("list"));
    // Docker's sizes are decimal and the page divides by 1024: 2.5GB is 2,500,000,000 bytes, or
    // 2.3 GB, and 300MB becomes 286.1 MB. The empty container list adds no row, and the build
    // cache is one row with its total.
    EXPECT_EQ(rowTexts(page->rows()),
        (QStringList { "Images: 3 (1 ativos) | 2.3 GB, recuperável 1.1 GB",
            "Local Volumes: 2 (2 ativos) | 286.1 MB, recuperável 0 B", "node:20 | 1.0 GB", "postgres:16 | 381.5 MB",
            "pgdata | 238.4 MB", "Cache de build | 1.9 GB" }));
    EXPECT_TRUE(page->pruneButton()->isEnabled());
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    // Listens to the state, not the page, since that is where the outcome of an action is
    // announced.
    QSignalSpy notices(&DockerState::of(*client), &DockerState::notice);
    page->pruneButton()->click();
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Limpar Docker?"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(notices.wait());
    // From the fake's "Total reclaimed space: 1.5GB": 1,500,000,000 / 1024³ = 1.4.
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Liberado: 1.4 GB"));
    EXPECT_TRUE(engine.calls(QStringLiteral("docker")).contains(QStringLiteral("system prune -f")));
    // A prune makes the page load again, and its buttons can be used once the list is back.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("list"); })) << "reloaded";
    EXPECT_FALSE(page->resetButton()) << "no virtual disk";

    ASSERT_TRUE(page->pruneBuildCacheButton()->isEnabled());
    page->pruneBuildCacheButton()->click();
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Limpar o cache de build?"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(notices.wait());
    // The builder prints a table, so the amount comes from its "Total:" line, 2GB or 1.9 GB here.
    // Index 1, because the spy still holds the first notice.
    EXPECT_EQ(notices.at(1).at(0).toString(), QStringLiteral("Liberado: 1.9 GB"));
    EXPECT_TRUE(engine.calls(QStringLiteral("docker")).contains(QStringLiteral("builder prune -f")));
}

TEST(DockerAnswers, FreedBytesAreRoundedToAWholeByte)
{
    // Fractions go to the nearest byte, and a missing or non-numeric value counts as 0. The large
    // one is 2^53 + 1, which a double would turn into ...992, so whole numbers must not pass
    // through one.
    const struct {
        const char* answer;
        qint64 bytes;
    } cases[] = {
        { R"({"freedBytes":1536})", 1536 },
        { R"({"freedBytes":1536.6})", 1537 },
        { R"({"freedBytes":0.7})", 1 },
        { R"({"freedBytes":2.5e3})", 2500 },
        { R"({"freedBytes":9007199254740993})", 9007199254740993 }, // past a double's precision
        { R"({"freedBytes":"12"})", 0 },
        { R"({})", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(freedBytesOf(QJsonDocument::fromJson(c.answer).object()), c.bytes) << c.answer;
    // Rounding comes before formatting: 1023.6 becomes 1024 and reads 1.0 KB, where cutting off
    // the fraction would give 1023 B.
    EXPECT_EQ(formatBytes(freedBytesOf(QJsonDocument::fromJson(R"({"freedBytes":1023.6})").object())),
        QStringLiteral("1.0 KB"));
}

TEST_F(Docker, ResetRefusedWhileDockerDesktopRunsAndPruneFreeingNothing)
{
    // Docker Desktop is found running, and the prune answer has no total in it, which must read as
    // 0 B freed and not as a failure.
    runningDocker(true, "nothing to say");
    // The file makes the reset button appear, and must still be there after the refusal.
    test::writeFile(engine.home() + "/.docker/desktop/vms/0/data/Docker.raw", "raw");
    DockerState& state = DockerState::of(*client);
    DockerPage* page = show();
    QSignalSpy notices(&state, &DockerState::notice);
    page->resetButton()->click();
    // A QPointer turns null when the dialog is deleted, which the cancelling step below waits for.
    QPointer<ConfirmDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(),
        QStringLiteral("Perde TODAS as imagens, containers e volumes. O Docker Desktop precisa estar fechado."));
    dialog->confirmButton()->click();
    ASSERT_TRUE(notices.wait());
    // The button and the dialog work even while Docker Desktop runs; the refusal arrives after
    // confirming, as a notice.
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Falha: O Docker Desktop precisa estar fechado."));
    EXPECT_TRUE(QFile::exists(engine.home() + "/.docker/desktop/vms/0/data/Docker.raw"));

    // Called on the state directly, without page or dialog: its notice goes out through the same
    // signal.
    auto prune = state.prune();
    ASSERT_TRUE(notices.wait());
    EXPECT_EQ(notices.at(1).at(0).toString(), QStringLiteral("Liberado: 0 B"));
    // Cancelling asks nothing of the engine.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("list"); }));
    // Counts the exact command in the fake's record. The direct call above accounts for the one
    // expected before and after cancelling.
    const auto prunes = [&] { return engine.calls(QStringLiteral("docker")).count(QStringLiteral("system prune -f")); };
    EXPECT_EQ(prunes(), 1);
    page->pruneButton()->click();
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->cancelButton()->click();
    // The dialog's deletion shows that cancelling has run its course, so a prune it had wrongly
    // started would have had its chance before the count.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !dialog; }));
    EXPECT_EQ(prunes(), 1);
}

TEST_F(Docker, HangingDockerKeepsTheSpinnerAndSaysItWaits)
{
    // This docker does not finish until it is released below, and then its answer is the usual
    // summary.
    engine.addHangingTool(QStringLiteral("docker"), systemDf);
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    // Makes the hint due at once instead of after the normal delay. The value is static and shared
    // by all pages, so the end of the test puts 8000 back.
    DockerPage::slowHintMs = 0;
    // Built directly because show() would wait for the pending state to end, which cannot happen
    // yet.
    auto* page = new DockerPage(DockerState::of(*client), &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->slowHintShown(); }));
    EXPECT_EQ(page->shownState(), QStringLiteral("pending"));
    // Leaving and coming back while Docker hangs is fine.
    delete page;
    // The second page joins the same state while docker is still held, and has to receive the
    // answer although the page that first asked is gone.
    page = new DockerPage(DockerState::of(*client), &window);
    engine.release(QStringLiteral("docker"));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("list"); }, 20000));
    EXPECT_FALSE(page->slowHintShown());
    DockerPage::slowHintMs = 8000;
}

TEST_F(Docker, JunkFromDockerShowsNoCategories)
{
    // A control character, broken JSON and bytes that are not UTF-8, yet a successful exit: the
    // page must take it as a Docker with nothing to list, not as a stopped one.
    engine.addTool(QStringLiteral("docker"), "\x01garbage {not json\n\xff\xfe\n");
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    DockerPage* page = show();
    ASSERT_EQ(page->shownState(), QStringLiteral("list"));
    EXPECT_EQ(rowTexts(page->rows()), (QStringList { "Cache de build | 0 B" }));
}

TEST_F(Docker, EngineDownReplacesThePage)
{
    // A client with no engine behind it. Only the start of the message is compared, as the rest
    // depends on how the connection failed.
    auto nothing = test::EngineFixture::clientOfNothing();
    auto* page = new DockerPage(DockerState::of(*nothing), &window);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("message"); }));
    EXPECT_TRUE(page->message().startsWith(QStringLiteral("Engine indisponível: ")));
}

TEST(Simulators, EmptyListThenRuntimesAndAFailingDeletion)
{
    // The developer tools' runtimes, as macOS builds ask for them.
    SimulatorsState::asksForRuntimes = true;
    // The flag is static, so it is put back by a guard, which also runs when an ASSERT leaves the
    // test early.
    const auto restore = qScopeGuard([] { SimulatorsState::asksForRuntimes = false; });
    test::EngineFixture engine;
    auto client = engine.client();
    QWidget window;
    // No xcrun exists on the PATH yet, and that shows as an empty list with a hint, not as an
    // error.
    auto* page = new SimulatorsPage(SimulatorsState::of(*client), &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() != QLatin1String("pending"); }));
    EXPECT_EQ(page->shownState(), QStringLiteral("empty"));
    EXPECT_EQ(page->message(), QStringLiteral("Nenhum runtime de simulador encontrado (Xcode instalado?)."));

    // Only the listing succeeds; other arguments, deletion among them, print to stderr and exit
    // with 2. Runtime B lacks an identifier, a deletable flag and a last use, to exercise the
    // defaults.
    engine.addScript(QStringLiteral("xcrun"),
        "case \"$*\" in\n"
        "  'simctl runtime list -j') cat <<'X'\n"
        R"({"A":{"identifier":"A-1","version":"17.5","build":"21F79","sizeBytes":7516192768,"deletable":true,)"
        R"("platformIdentifier":"com.apple.platform.iphonesimulator","lastUsedAt":"2026-05-01T10:00:00Z"},)"
        R"("B":{"version":"10.5","build":"21T575","sizeBytes":3221225472,"platformIdentifier":"com.apple.platform.watchsimulator"}})"
        "\nX\n;;\n  *) echo 'cannot delete' >&2; exit 2;;\nesac\n");
    // A page loads when it is made, so a new one is needed to see the xcrun just added.
    delete page;
    page = new SimulatorsPage(SimulatorsState::of(*client), &window);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("list"); }));
    const QList<InfoRow*> rows = page->rows();
    ASSERT_EQ(rows.size(), 2);
    // The platform identifier becomes the system's name, and 7516192768 / 1024³ is exactly 7.0.
    // The fake reports no state, which reads as Ready, and no last use reads as “nunca”.
    EXPECT_EQ(rows[0]->title(), QStringLiteral("iOS 17.5 (21F79)"));
    EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("7.0 GB, Ready, último uso: 2026-05-01T10:00:00Z"));
    EXPECT_EQ(rows[1]->subtitle(), QStringLiteral("3.0 GB, Ready, último uso: nunca"));
    const QList<IconButton*> buttons = page->deleteButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[0]->isEnabled());
    // Without the flag a runtime counts as not deletable: its button is there but disabled.
    EXPECT_FALSE(buttons[1]->isEnabled()) << "not deletable";
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    QSignalSpy notices(&SimulatorsState::of(*client), &SimulatorsState::notice);
    buttons[0]->click();
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Apagar runtime?"));
    EXPECT_EQ(dialog->text(), QStringLiteral("iOS 17.5 (21F79) será removido."));
    dialog->confirmButton()->click();
    ASSERT_TRUE(notices.wait());
    // Joins the exit status with what the tool wrote to stderr, so the user learns the reason.
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Falha: Exit status 2: cannot delete."));
    // The command names the runtime by its identifier, A-1, not by its key in the listing, A.
    EXPECT_EQ(engine.calls(QStringLiteral("xcrun")).filter(QStringLiteral("delete")),
        QStringList { QStringLiteral("simctl runtime delete A-1") });
    // Listing, deletion, listing: the page reads again even after a failed deletion. The first
    // page is not counted, as there was no fake to record it.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return engine.calls(QStringLiteral("xcrun")).size() == 3; })) << "read again";
}

namespace {

// Lays out an emulator as the Android tools keep it: an .ini file pointing to an .avd folder that
// holds the settings and the user data. The file name and the display name may differ, and
// image.sysdir.1 is what ties the emulator to a system image.
void makeDevice(const QString& avds, const QString& name, const QByteArray& display, int api, qsizetype bytes)
{
    test::writeFile(avds + "/" + name + ".ini", "path=" + (avds + "/" + name + ".avd").toUtf8() + "\n");
    test::writeFile(avds + "/" + name + ".avd/config.ini",
        "avd.ini.displayname=" + display + "\nabi.type=x86_64\ntag.id=google_apis_playstore\nimage.sysdir.1="
            + "system-images/android-" + QByteArray::number(api) + "/google_apis_playstore/x86_64/\n");
    test::writeFile(avds + "/" + name + ".avd/userdata-qemu.img", QByteArray(bytes, 'u'));
}

} // namespace

TEST(Simulators, AndroidEmulatorsAndImagesWithTheTrash)
{
    test::EngineFixture engine;
    auto client = engine.client();
    QWidget window;
    window.resize(900, 700);
    auto* page = new SimulatorsPage(SimulatorsState::of(*client), &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() != QLatin1String("pending"); }));
    EXPECT_EQ(page->shownState(), QStringLiteral("empty"));
    EXPECT_EQ(page->message(), QStringLiteral("Nenhum emulador Android encontrado."));
    EXPECT_TRUE(engine.calls(QStringLiteral("xcrun")).isEmpty()) << "no Xcode part here";

    const QString avds = engine.home() + "/.android/avd";
    // API 34 has a known Android version and shows as Android 14. 99 has none, so the second
    // emulator shows just the API number.
    makeDevice(avds, "Pixel_8", "Pixel 8", 34, 300 * 1024);
    makeDevice(avds, "Tablet", "Tablet", 99, 8 * 1024);
    // This lock file alone marks the Tablet as running, which also disables its delete button.
    test::writeFile(avds + "/Tablet.avd/multiinstance.lock", "");
    // Only API 34 has its image on disk, so the list has three rows: two emulators and one image.
    // The Tablet's missing image adds none.
    test::writeFile(engine.home() + "/Android/Sdk/system-images/android-34/google_apis_playstore/x86_64/system.img",
        QByteArray(64 * 1024, 's'));
    delete page;
    page = new SimulatorsPage(SimulatorsState::of(*client), &window);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("list"); }));
    const QList<InfoRow*> rows = page->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->title(), QStringLiteral("Pixel 8"));
    EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("Android 14 (API 34) · Google Play · x86_64\nParado"));
    EXPECT_FALSE(rows[0]->trailing().isEmpty());
    EXPECT_EQ(rows[1]->subtitle(), QStringLiteral("API 99 · Google Play · x86_64\nEm execução"));
    EXPECT_EQ(rows[2]->title(), QStringLiteral("Android 14 (API 34) · Google Play · x86_64"));
    EXPECT_EQ(rows[2]->subtitle(), QStringLiteral("Usada por Pixel 8"));
    const QList<IconButton*> buttons = page->deleteButtons();
    // Two buttons for three rows, since the image in use by Pixel 8 offers no deletion.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled()) << "the emulator holds it";
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    QSignalSpy notices(&SimulatorsState::of(*client), &SimulatorsState::notice);
    buttons[0]->click();
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mover o emulador para a Lixeira?"));
    EXPECT_TRUE(dialog->text().startsWith(QStringLiteral("“Pixel 8” (")));
    dialog->confirmButton()->click();
    ASSERT_TRUE(notices.wait());
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("“Pixel 8” foi para a Lixeira."));
    // The folder and the .ini must both leave: an .ini left behind would point to an emulator that
    // no longer exists.
    EXPECT_FALSE(QFileInfo::exists(avds + "/Pixel_8.avd"));
    EXPECT_TRUE(QFileInfo::exists(engine.home() + "/.local/share/Trash/files/Pixel_8.avd/config.ini"));
    EXPECT_TRUE(QFileInfo::exists(engine.home() + "/.local/share/Trash/files/Pixel_8.ini"));
    // The state alone would not do, as the old list of three may still be showing. Two rows, the
    // Tablet and the image, prove that the page has read again.
    ASSERT_TRUE(pellara::test::waitUntil([&] {
        return page->shownState() == QLatin1String("list") && page->rows().size() == 2;
    })) << "read again";
}
