// Pictures of the maintenance sections inside the explorer page (sidebar and section bar
// around each page), against the real engine with fakes: section_shots OUT [light|dark].
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "explorer/widgets/explorer_page.h"
#include "shell/section_pages.h"
#include "test_support.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace pellara;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    QDir().mkpath(out);
    Theme::instance().setDark(dark);
    test::EngineFixture engine;
    engine.addTool(QStringLiteral("df"),
        test::EngineFixture::dfOutput({ "/dev/nvme0n1p2 ext4 490691512 402331004 63340748 87% /",
            "/dev/nvme0n1p3 ext4 961302540 512934880 399520732 57% /home" }));
    test::writeFile(engine.cacheDir() + "/pip/wheels.bin", QByteArray(3 * 1024 * 1024, 'p'));
    test::writeFile(engine.cacheDir() + "/thumbnails/a.png", QByteArray(200 * 1024, 't'));
    // HOME is changed before the page is built, so code in this process that looks it up finds the
    // private home and the .zshrc written next.
    qputenv("HOME", engine.home().toUtf8());
    test::writeFile(engine.home() + "/.zshrc", "export EDITOR=nvim\nexport NPM_TOKEN='abc'\n");
    QWidget window;
    window.resize(1280, 780);
    const QString base = QStringLiteral("http://") + engine.address();
    const QString token = engine.token();
    // The page is given a factory and not a client. Each client it makes belongs to the parent
    // passed in.
    auto* page = new ExplorerPage([&](QObject* parent) { return new EngineClient(base, token, parent); }, &window);
    // The sections have to be installed before the loop below selects them.
    installSectionPages(*page);
    page->resize(window.size());
    window.show();
    QTest::qWait(300);
    const QList<SidebarEntry>& rows = page->state().sidebarRows();
    for (const char* label : { "Limpeza de disco", "Docker", "Simuladores", "Variáveis de ambiente" }) {
        // A section is chosen as a click on its sidebar row would do it, by index. If no row has
        // the label, the section shown before stays and is pictured again under the new name.
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].label == QString::fromUtf8(label))
                page->state().onSidebar(i);
        // A fixed wait, with no check that the section has finished loading.
        QTest::qWait(600);
        // The name uses the first six characters of the label, so "Limpeza de disco" is saved as
        // section-Limpez-light.png. The label is decoded from UTF-8 first, so the cut cannot split
        // an accented letter.
        page->grab().save(out + QStringLiteral("/section-") + QString::fromUtf8(label).left(6).trimmed() + suffix);
    }
    return 0;
}
