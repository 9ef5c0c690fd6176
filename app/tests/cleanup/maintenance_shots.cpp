// Pictures of the maintenance pages for a look by eye: maintenance_shots OUT [light|dark].
// The engine runs with a private HOME and fakes of df, docker, pgrep, du and xcrun.
#include "cleanup/cleanup_state.h"
#include "cleanup/widgets/cleanup_page.h"
#include "dev_pages/docker_state.h"
#include "dev_pages/simulators_state.h"
#include "dev_pages/widgets/docker_page.h"
#include "dev_pages/widgets/simulators_page.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "env/env_page_state.h"
#include "env/widgets/env_dialog.h"
#include "env/widgets/env_page.h"
#include "env/widgets/env_row.h"
#include "test_support.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListView>
#include <QTest>

using namespace pellara;

namespace {

// Both are set by main before the first picture and read by shot().
QString out;
QString suffix;

// The result of the wait is dropped on purpose: if the state does not come within 10 seconds, the
// picture is taken anyway and shows where the page stopped.
template <typename Pred> void waitFor(Pred pred)
{
    (void)pellara::test::waitUntil(pred, 10000);
    // The event loop runs a little longer so that layout and repaints that follow the change are
    // in the picture.
    QTest::qWait(120);
}

// Writes OUT/name plus the suffix, for example /tmp/shots/docker-light.png. The suffix carries the
// extension, from which save() picks the image format.
void shot(QWidget& w, const QString& name)
{
    QApplication::processEvents();
    w.grab().save(out + QLatin1Char('/') + name + suffix);
}

// Gives the first visible top-level dialog, or null when there is none. With two open at once the
// choice would depend on Qt's order, so dialogs are handled one at a time.
QWidget* topDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Called after the click that opens the dialog has returned, so it works for dialogs that open
// without blocking the caller. When no dialog turns up, no picture is written and the run goes on.
void dialogShot(const QString& name)
{
    waitFor([] { return topDialog(); });
    if (QWidget* d = topDialog()) {
        shot(*d, name);
        // Rejecting declines the question, so the trash, reset and delete dialogs are pictured
        // without being confirmed. It also takes the dialog out of the way of the next topDialog()
        // search.
        static_cast<QDialog*>(d)->reject();
    }
    // Lets the event loop act on the closing before the caller goes on.
    QTest::qWait(50);
}

// A bare top-level window that stands in for the application's own, with the font and background
// that the pages are drawn on.
struct Window {
    Window()
    {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(13);
        window.setFont(font);
        window.resize(1040, 700);
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        // The colour is read once, here, so the theme has to be set before a Window is built.
        p.setColor(QPalette::Window, Theme::instance().scheme().surface);
        window.setPalette(p);
        window.show();
    }
    // Fits a page to the window and hands it back under its own type. The window is already
    // visible, and a child added to a visible parent stays hidden until it is shown itself.
    template <typename Page> Page* put(Page* page)
    {
        page->setParent(&window);
        page->resize(window.size());
        page->show();
        return page;
    }
    QWidget window;
};

void cleanupShots(test::EngineFixture& engine, EngineClient& client)
{
    engine.addTool(QStringLiteral("df"),
        test::EngineFixture::dfOutput({ "/dev/nvme0n1p2 ext4 490691512 402331004 63340748 87% /",
            "/dev/nvme0n1p3 ext4 961302540 512934880 399520732 57% /home", "tmpfs tmpfs 16318892 4 16318888 1% /run",
            "/dev/sda1 ext4 1953512000 804100000 1149412000 42% /media/Backup" }));
    const QString cache = engine.cacheDir();
    // The sizes all differ, from 9 MB down to an empty file, so the largest-first order is fixed
    // and the pictures show figures in several units.
    test::writeFile(cache + "/pip/http/wheels.bin", QByteArray(9 * 1024 * 1024, 'p'));
    test::writeFile(cache + "/yarn/v6/pkg.tgz", QByteArray(6 * 1024 * 1024, 'y'));
    test::writeFile(cache + "/google-chrome/Default/Cache/data_1", QByteArray(3 * 1024 * 1024 + 77, 'c'));
    test::writeFile(cache + "/thumbnails/large/a.png", QByteArray(700 * 1024, 't'));
    test::writeFile(cache + "/fontconfig/cache-8", QByteArray(92 * 1024, 'f'));
    test::writeFile(cache + "/mesa_shader_cache/index", QByteArray(4000, 'm'));
    test::writeFile(cache + "/motd.legal-displayed", "");
    const QString downloads = engine.home() + "/Downloads";
    test::writeFile(downloads + "/debian-12.8.0-amd64-netinst.iso", QByteArray(12 * 1024 * 1024, 'i'));
    test::writeFile(downloads + "/relatorio-trimestral.pdf", QByteArray(2 * 1024 * 1024 + 300000, 'd'));
    test::writeFile(downloads + "/fotos-viagem.zip", QByteArray(5 * 1024 * 1024, 'z'));
    test::writeFile(downloads + "/captura de tela.png", QByteArray(480 * 1024, 'p'));
    // A folder among the downloads, so that list also has an entry whose size comes from a file
    // deeper down.
    test::writeFile(downloads + "/projeto-antigo/src/main.c", QByteArray(40 * 1024, 'c'));
    Window w;
    auto* page = w.put(new CleanupPage(CleanupState::of(client), &w.window));
    // Three disks are expected from the four df rows, since the tmpfs one is not listed.
    waitFor([&] { return !page->chips().isEmpty() && page->diskTexts().size() == 3; });
    shot(w.window, QStringLiteral("cleanup-start"));
    static_cast<QPushButton*>(page->chips().at(0))->click();
    waitFor([&] { return page->shownState() == QLatin1String("result"); });
    // Ticking two rows of a longer list shows the partial state of the select-all box.
    page->state().items().setChecked(0, true);
    page->state().items().setChecked(2, true);
    shot(w.window, QStringLiteral("cleanup-ticked"));
    page->trashButton()->click();
    // The confirmation is rejected, so the cache files stay where they are.
    dialogShot(QStringLiteral("cleanup-confirm"));
    static_cast<QPushButton*>(page->chips().at(3))->click();
    waitFor([&] { return page->shownState() == QLatin1String("result"); });
    page->state().toggleAll();
    shot(w.window, QStringLiteral("cleanup-downloads"));
    MessageBar::instance().show(CleanupState::failureNotice({ "pip", "yarn", "google-chrome", "a", "b" }, 7), 8000);
    // Deleting the page also takes it out of its parent, so the window does not delete it a second
    // time when it is destroyed.
    delete page;
}

void dockerShots(test::EngineFixture& engine, EngineClient& client)
{
    Window w;
    auto* absent = w.put(new DockerPage(DockerState::of(client), &w.window));
    // No fake docker has been added at this point, so this picture has to come before the tools
    // below. Anything but pending is accepted as the final state.
    waitFor([&] { return absent->shownState() != QLatin1String("pending"); });
    shot(w.window, QStringLiteral("docker-absent"));
    delete absent;

    const QString data = engine.home() + "/.docker/desktop/vms/0/data";
    test::writeFile(data + "/Docker.raw", QByteArray(64 * 1024, 'r'));
    // The fake du prints this figure whatever it is asked, so the small file written above is
    // there to be found and not to be measured.
    engine.addTool(QStringLiteral("du"), "18874368\tDocker.raw\n");
    // pgrep prints nothing and ends with 1, its usual way of saying that no process matched.
    engine.addTool(QStringLiteral("pgrep"), "", 1);
    // The script compares the whole argument line, so a change in the flags or the format text
    // that the engine passes matches no branch and prints nothing. The raw strings use the
    // delimiter J because the JSON contains )" after the percentages, which would end a plain raw
    // string early. The first answer is one object per line, the second a single object holding
    // the lists.
    engine.addScript(QStringLiteral("docker"),
        "case \"$*\" in\n"
        "  'system df --format {{json .}}') cat <<'X'\n"
        R"J({"Type":"Images","TotalCount":"12","Active":"4","Size":"9.84GB","Reclaimable":"6.1GB (62%)"}
{"Type":"Containers","TotalCount":"5","Active":"2","Size":"412MB","Reclaimable":"380MB (92%)"}
{"Type":"Local Volumes","TotalCount":"7","Active":"3","Size":"2.3GB","Reclaimable":"1.1GB (47%)"}
{"Type":"Build Cache","TotalCount":"48","Active":"0","Size":"3.2GB","Reclaimable":"3.2GB"})J"
        "\nX\n;;\n  'system df -v --format {{json .}}') cat <<'X'\n"
        R"J({"Images":[{"Repository":"postgres","Tag":"16-alpine","Size":"243MB"},{"Repository":"node","Tag":"20-bookworm","Size":"1.1GB"},{"Repository":"ghcr.io/acme/api","Tag":"latest","Size":"812MB"},{"Repository":"redis","Tag":"7","Size":"138MB"},{"Repository":"<none>","Tag":"<none>","Size":"655MB"}],"Containers":[],"Volumes":[{"Name":"pgdata","Size":"1.8GB","Links":"1"},{"Name":"node_modules_cache","Size":"420MB","Links":"0"},{"Name":"redis-data","Size":"12MB","Links":"1"}],"BuildCache":[{"Size":"3.2GB"}]})J"
        "\nX\n;;\nesac\n");
    auto* page = w.put(new DockerPage(DockerState::of(client), &w.window));
    waitFor([&] { return page->shownState() == QLatin1String("list"); });
    shot(w.window, QStringLiteral("docker"));
    // Opens the confirmation, which dialogShot() then rejects, so no reset is carried out.
    page->resetButton()->click();
    dialogShot(QStringLiteral("docker-reset-confirm"));
    delete page;
}

void simulatorShots(test::EngineFixture& engine, EngineClient& client)
{
    Window w;
    auto* empty = w.put(new SimulatorsPage(SimulatorsState::of(client), &w.window));
    // As with docker, the first page is pictured before its tool exists, and the fake xcrun is
    // added after that.
    waitFor([&] { return empty->shownState() != QLatin1String("pending"); });
    shot(w.window, QStringLiteral("simulators-empty"));
    delete empty;
    // The three runtimes differ where the page has to cope: the first has every field it needs,
    // the second has no last use, and the third cannot be deleted and carries a state.
    engine.addTool(QStringLiteral("xcrun"),
        R"J({"A":{"identifier":"A1","version":"17.5","build":"21F79","sizeBytes":7516192768,"deletable":true,"platformIdentifier":"com.apple.platform.iphonesimulator","lastUsedAt":"2026-11-30T18:22:04Z"},
"B":{"identifier":"B1","version":"10.5","build":"21T575","sizeBytes":3758096384,"deletable":true,"platformIdentifier":"com.apple.platform.watchsimulator"},
"C":{"identifier":"C1","version":"17.4","build":"21L569","sizeBytes":4294967296,"deletable":false,"state":"Unusable","platformIdentifier":"com.apple.platform.appletvsimulator","lastUsedAt":"2026-06-02T09:10:00Z"}})J");
    auto* page = w.put(new SimulatorsPage(SimulatorsState::of(client), &w.window));
    waitFor([&] { return page->shownState() == QLatin1String("list"); });
    shot(w.window, QStringLiteral("simulators"));
    // The question is opened directly for the first runtime. The wait for the list above makes
    // sure that there is one.
    page->_confirmDelete(SimulatorsState::of(client).runtimes().at(0));
    dialogShot(QStringLiteral("simulators-confirm"));
    delete page;
}

// Works on files in the given home and needs no engine client. It changes HOME and SHELL for the
// whole process and does not put them back, and main runs it last.
void envShots(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    test::writeFile(home + "/.zprofile",
        "export JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64\nexport GOPATH=\"$HOME/go\"\n"
        "export GITHUB_TOKEN='ghp_9f8a7b6c5d4e3f2a1b0c'\n");
    // Mixes the kinds of line the page meets: a comment, an alias, plain exports, one switched off
    // behind a marker, one that uses another variable, and LONG_FLAGS, whose value runs on to a
    // second line after a backslash.
    test::writeFile(home + "/.zshrc",
        "# aliases\nalias ll='ls -la'\nexport EDITOR=nvim\n# pellara-off: export HTTP_PROXY=http://proxy.local:3128\n"
        "export PATH=\"$HOME/.cargo/bin:$PATH\"\nexport LONG_FLAGS=\"--a \\\n  --b\"\n"
        "export NODE_OPTIONS=--max-old-space-size=8192\n");
    // These two folders of the PATH are created for real, while /opt/old-sdk/bin is not created
    // here, so the PATH view has existing and possibly missing entries to show.
    QDir(home).mkpath(".cargo/bin");
    QDir(home).mkpath("go/bin");
    test::writeFile(home + "/bin/login-shell",
        ("#!/bin/sh\nprintf '\\n__PATH__%s\\n' '" + home + "/.cargo/bin:" + home
            + "/go/bin:/usr/local/bin:/usr/bin:/bin:" + home + "/.cargo/bin:/opt/old-sdk/bin:/usr/games'\n")
            .toUtf8(),
        0755);
    qputenv("SHELL", (home + "/bin/login-shell").toUtf8());
    // Declared before the window, so it outlives the page that shows it.
    EnvPageState state(std::make_unique<EnvStore>(home, home + "/.pellara-explorer/backups"));
    Window w;
    auto* page = w.put(new EnvPage(state, &w.window));
    waitFor([&] { return page->rows().size() >= 6; });
    shot(w.window, QStringLiteral("env-variables"));
    page->row("JAVA_HOME")->editButton()->click();
    dialogShot(QStringLiteral("env-edit-dialog"));
    page->newButton()->click();
    dialogShot(QStringLiteral("env-new-dialog"));
    page->pathChip()->click();
    // The PATH is loaded after the chip is clicked, so the picture waits for the state itself to
    // say it is ready.
    waitFor([&] { return state.pathState() == LoadState::ready; });
    shot(w.window, QStringLiteral("env-path"));
    delete page;
}

} // namespace

// One engine and one client serve the first three groups, so fakes added by one group are still
// there for the next.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    // save() does not create folders, so the output folder has to exist before the first picture.
    QDir().mkpath(out);
    // Set before any Window is built, since its background colour is taken from the theme at that
    // moment.
    Theme::instance().setDark(dark);
    test::EngineFixture engine;
    auto client = engine.client();
    cleanupShots(engine, *client);
    dockerShots(engine, *client);
    simulatorShots(engine, *client);
    envShots(engine.home());
    return 0;
}
