// A long scripted session on the explorer page, for hunting crashes under AddressSanitizer
// (not a test): explorer_soak SECONDS [SEED]. Runs against the real engine with HOME as given;
// every step is chosen at random from what a user does (open folders, history, tabs, views,
// hidden files, search, breadcrumb, sidebar, resizing), and the step log goes to stderr so a
// crash can be replayed with the same seed.
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/breadcrumb.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/sidebar.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTest>

using namespace pellara;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qint64 seconds = argc > 1 ? QByteArray(argv[1]).toLongLong() : 60;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : QRandomGenerator::system()->generate();
    QRandomGenerator random(seed);
    fprintf(stderr, "seed %u\n", seed);
    if (test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))) <= 0)
        return 1;
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage(&window);
    page->resize(window.size());
    window.show();
    ExplorerPageState& s = page->state();
    const QString home = QDir::homePath();

    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    while (clock.elapsed() < seconds * 1000) {
        const int action = int(random.bounded(14));
        fprintf(stderr, "%d:%d ", steps, action);
        switch (action) {
        case 0:
        case 1: { // open a folder of the list
            QList<FileEntry> folders;
            if (FilesPane* pane = page->filesPane())
                for (const FileEntry& e : pane->state().visible())
                    if (e.isDir)
                        folders << e;
            if (!folders.isEmpty())
                s.open(folders.at(int(random.bounded(int(folders.size())))));
            break;
        }
        case 2:
            s.back();
            break;
        case 3:
            s.forward();
            break;
        case 4:
            s.up();
            break;
        case 5:
            if (s.tabs().size() < 12)
                s.newTab();
            break;
        case 6:
            s.closeTab(int(random.bounded(int(s.tabs().size()))));
            break;
        case 7:
            s.selectTab(int(random.bounded(int(s.tabs().size()))));
            break;
        case 8:
            s.setViewMode(ViewMode(random.bounded(4)));
            break;
        case 9:
            s.toggleHidden();
            break;
        case 10:
            s.search(random.bounded(2) ? QStringLiteral("a") : QString());
            break;
        case 11: { // a crumb of the breadcrumb, clicked
            if (auto* crumbs = page->toolbar()->findChild<Breadcrumb*>()) {
                const QList<QAbstractButton*> buttons = crumbs->findChildren<QAbstractButton*>();
                if (!buttons.isEmpty())
                    QTest::mouseClick(buttons.at(int(random.bounded(int(buttons.size())))), Qt::LeftButton);
            }
            break;
        }
        case 12: // a sidebar row, clicked
            page->sidebar()->activate(int(random.bounded(int(s.sidebarRows().size()))));
            break;
        case 13:
            window.resize(1000 + int(random.bounded(400)), 560 + int(random.bounded(300)));
            page->resize(window.size());
            break;
        }
        if (random.bounded(3) == 0)
            s.navigate(home);
        QTest::qWait(int(random.bounded(40)));
        ++steps;
    }
    fprintf(stderr, "\n%d steps, no crash\n", steps);
    return 0;
}
