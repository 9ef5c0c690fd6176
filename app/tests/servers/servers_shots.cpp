// Pictures of the servers and space pages for a look by eye (not a test): run under Xvfb as
//   servers_shots --gtest_filter='Shots.*' with SHOTS_DIR and SHOTS_THEME=light|dark.
// Real data: the suite's sshd as a connected server, a refused key and a closed port as
// failing ones, a download in progress, this computer's and the server's measurements.
#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "remote/server_store.h"
#include "servers/servers_state.h"
#include "servers/widgets/server_dialog.h"
#include "servers/widgets/server_files.h"
#include "servers/widgets/servers_page.h"
#include "shell/section_pages.h"
#include "space/space_state.h"
#include "space/widgets/space_browser.h"
#include "space/widgets/space_page.h"
#include "sshd_fixture.h"
#include "test_support.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace pellara;
using namespace pellara::test;

namespace {

QString outDir()
{
    // The default applies only when SHOTS_DIR is unset. The folder is made on each call because
    // saving a picture into a missing folder just returns false.
    const QString dir = qEnvironmentVariable("SHOTS_DIR", "/tmp/shots");
    QDir().mkpath(dir);
    return dir;
}

bool dark()
{
    // Any value other than "dark", or none, gives the light theme.
    return qEnvironmentVariable("SHOTS_THEME") == QLatin1String("dark");
}

void save(QWidget& widget, const QString& name)
{
    // Runs the event loop for a moment so that pending layout and painting reach the widget before
    // it is grabbed.
    QTest::qWait(200);
    // The theme is part of the file name, so a light and a dark run can share one folder:
    // "servers-cards" becomes servers-cards-light.png or servers-cards-dark.png.
    widget.grab().save(outDir() + "/" + name + (dark() ? "-dark.png" : "-light.png"));
}

// A window-like frame: the page over the surface colour, with the message bar.
struct Frame {
    QWidget window;
    QVBoxLayout* layout;
    Frame()
    {
        // Set before the page is built, so its widgets start out in the right theme.
        Theme::instance().setDark(dark());
        window.resize(1100, 680);
        window.setAutoFillBackground(true);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the bar as its parent. It is left out of the layout and so takes no room
        // from the page.
        new MessageBarView(&window);
    }
};

} // namespace

// Adds nothing to the fixture. It gives the pictures a suite name of their own for --gtest_filter.
class Shots : public SshdFixture { };

TEST_F(Shots, ServersPage)
{
    const QString data = makeFolder("shots");
    const QString store = data + "/servers.json";
    Server production = server();
    production.name = "Produção";
    Server staging = serverWithRefusedKey();
    staging.name = "Homologação";
    Server backup = server();
    backup.name = "Backup antigo";
    backup.key.clear();
    // Nothing listens on this port, so the third card shows the failed connection.
    backup.port = freePort();
    ServerStore(store).save({ production, staging, backup });

    const QString remote = makeFolder("shots/var/www");
    for (const char* d : { "assets", "logs", "node_modules", "releases" })
        QDir().mkpath(remote + "/" + d);
    writeFile(remote + "/index.html", QByteArray(14 * 1024, 'h'));
    writeFile(remote + "/.env", QByteArray(300, 'e'));
    writeFile(remote + "/README com um nome bem comprido para ver o corte com reticências.md", "r");
    {
        QFile big(remote + "/backup-2026-12.tar.gz");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Only the length is set: on file systems with sparse files the 6 GiB take almost no disk,
        // yet the download lasts long enough to be pictured midway. The cast matters, since 6 <<
        // 30 overflows an int.
        ASSERT_TRUE(big.resize(qint64(6) << 30));
    }

    ServersState state(store, data + "/Downloads");
    // Declared after the state, so the window and its page are destroyed before the state they
    // refer to.
    Frame frame;
    auto* page = new ServersPage(state, {}, &frame.window);
    frame.layout->addWidget(page);
    frame.window.show();
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            // A status has no value until that server's test ends, so the picture waits for all
            // three outcomes.
            return state.status(state.servers()[0].id) && state.status(state.servers()[1].id)
                && state.status(state.servers()[2].id);
        },
        30000));
    save(frame.window, "servers-cards");

    ServerDialog* dialog = askServer(page, std::nullopt, {});
    dialog->nameField()->setText("Loja nova");
    dialog->hostField()->setText("vps.exemplo.com.br");
    dialog->_generate();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !dialog->generating(); }, 10000));
    save(*dialog, "server-dialog");
    // Not a number, so the save is refused and the dialog stays open with its error for the
    // picture. The reject below then closes it.
    dialog->portField()->setText("abc");
    dialog->save();
    save(*dialog, "server-dialog-error");
    dialog->reject();

    state.select(state.servers()[0].id);
    RemoteFiles* files = state.selected();
    files->go(remote);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files->loading(); }, 20000));
    // Row 5 must be the 6 GiB archive: the four folders take rows 0 to 3 and .env takes row 4. No
    // other file here could reach the 300 MiB awaited next, so adding files above may mean
    // changing this number.
    files->download(files->model().at(5));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return files->transferBytes() > (qint64(300) << 20); }, 30000));
    // Selects node_modules, the third folder, so the picture also shows a selected row.
    page->filesView()->list()->setCurrentIndex(files->model().index(2));
    save(frame.window, "server-files-transfer");
    files->cancelTransfer();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files->transferring(); }, 10000));
    save(frame.window, "server-files-cancelled");
    files->go(remote + "/nada");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files->loading(); }, 20000));
    save(frame.window, "server-files-error");
    state.deselect();
    // A missing file loads as an empty list, so opening again gives the page without servers.
    QFile::remove(store);
    state.open();
    save(frame.window, "servers-empty");
}

TEST_F(Shots, SpacePage)
{
    const QString data = makeFolder("shots-space");
    const QString store = data + "/servers.json";
    Server production = server();
    production.name = "Produção";
    Server staging = serverWithRefusedKey();
    staging.name = "Homologação";
    ServerStore(store).save({ production, staging });

    const QString h = home();
    // Sizes differ clearly so the browser has something to compare: Projetos adds up to 12 MiB (3
    // + 9), between Downloads with 14 MiB and .cache with 5 MiB.
    writeFile(h + "/Projetos/site/build/bundle.js", QByteArray(3 << 20, 'j'));
    writeFile(h + "/Projetos/api/target/app.bin", QByteArray(9 << 20, 'b'));
    writeFile(h + "/Downloads/debian-12.iso", QByteArray(14 << 20, 'i'));
    writeFile(h + "/Documentos/relatório anual.pdf", QByteArray(800 << 10, 'p'));
    writeFile(h + "/.cache/pip/wheels.tar", QByteArray(5 << 20, 'c'));
    writeFile(h + "/notas.txt", QByteArray(2 << 10, 'n'));

    // The engine has to be running before the client is created. Without it the test stops here.
    ASSERT_GT(await(_ensureEngineAt(binDir() + "/pellara_explorer_engine")), 0);
    EngineClient engine;
    SpaceState state(store, h, engine);
    Frame frame;
    QString shown;
    auto* page = new SpacePage(
        state, [&](const QString& path) { shown = path; }, &frame.window);
    frame.layout->addWidget(page);
    frame.window.show();
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            for (const auto& m : state.machines())
                if (m->measuring())
                    return false;
            return true;
        },
        30000));
    save(frame.window, "space-cards");

    state.browse(1);
    // Four rows are enough for this picture, taken without waiting for the measurement to end. The
    // next one, for entry 0, does wait.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state.browser()->model().size() >= 4; }, 60000));
    save(frame.window, "space-browser-measuring");
    state.closeBrowser();
    state.browse(0);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !state.browser()->measuring(); }, 60000));
    save(frame.window, "space-browser-home");
}

TEST_F(Shots, InTheWindow)
{
    ASSERT_GT(await(_ensureEngineAt(binDir() + "/pellara_explorer_engine")), 0);
    // Without the variable, defaultPath falls back to .local/share under home(). The list is saved
    // there before the window is built, so the shared state finds it on opening.
    qunsetenv("XDG_DATA_HOME");
    Server production = server();
    production.name = "Produção";
    ServerStore(ServerStore::defaultPath(home())).save({ production });
    Theme::instance().setDark(dark());
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage(&window);
    installSectionPages(*page);
    // The page is not in a layout, so it needs its size by hand.
    page->resize(window.size());
    window.show();
    // Rows are found by destination, not by a fixed position. This copy serves both loops, so its
    // indexes must still hold after the first section is opened.
    const QList<SidebarEntry> rows = page->state().sidebarRows();
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].dest == Dest::servers)
            page->state().onSidebar(row);
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return ServersState::instance().status(ServersState::instance().servers()[0].id).has_value(); }, 20000));
    save(window, "window-servers");
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].dest == Dest::space)
            page->state().onSidebar(row);
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            for (const auto& m : SpaceState::instance().machines())
                if (m->measuring())
                    return false;
            // The loop above also passes when there are no machines yet. This keeps the picture
            // from being taken too early.
            return !SpaceState::instance().machines().empty();
        },
        20000));
    save(window, "window-space");
}
