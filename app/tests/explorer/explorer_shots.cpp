// Pictures of the explorer page for a look by eye: shots_dir [light|dark]. Runs against the
// real engine with HOME as given by the caller.
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/breadcrumb.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/search_box.h"
#include "files/widgets/columns_view.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"
#include "ui/name_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

using namespace pellara;

// Waits up to 5 s for the pane to exist and leave "pending", asking the page for it on each poll,
// then 150 ms more so the result gets drawn. A timeout is not reported: the caller carries on with
// whatever is on screen.
static void settle(ExplorerPage& page)
{
    pellara::test::waitUntil(
        [&] { return page.filesPane() && page.filesPane()->shownState() != QLatin1String("pending"); }, 5000);
    QTest::qWait(150);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    QDir().mkpath(out);
    Theme::instance().setDark(dark);
    // The engine has to be up before the page is built; a result of zero or less ends the run with
    // no pictures.
    if (test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))) <= 0)
        return 1;
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage(&window);
    // No layout ties the page to the window, so every window resize needs a matching resize here.
    page->resize(window.size());
    window.show();
    auto shot = [&](const QString& name) {
        settle(*page);
        page->grab().save(out + QLatin1Char('/') + name + suffix);
    };
    const QString home = QDir::homePath();
    ExplorerPageState& s = page->state();
    s.navigate(home + QStringLiteral("/Documents"));
    settle(*page);
    for (const FileEntry& e : page->filesPane()->state().visible())
        if (e.isDir)
            page->filesPane()->state().tree().toggle(e);
    QTest::qWait(300);
    // The fourth row is selected, so at least four must be listed for at(3) to be valid.
    if (page->filesPane()->state().visible().size() > 3)
        s.selection().set({ page->filesPane()->state().visible().at(3).path });
    shot(QStringLiteral("tree"));
    s.setViewMode(ViewMode::list);
    shot(QStringLiteral("list"));
    s.setViewMode(ViewMode::icons);
    shot(QStringLiteral("icons"));
    s.setViewMode(ViewMode::columns);
    s.navigate(home + QStringLiteral("/Documents/Projetos"));
    shot(QStringLiteral("columns"));
    s.setViewMode(ViewMode::list);
    s.newTab();
    s.navigate(home + QStringLiteral("/Downloads"));
    shot(QStringLiteral("two-tabs"));
    // A new folder through the name dialog (drawn over the page), then its row selected.
    page->filesPane()->state().run(FileAction::newFolder);
    NameDialog* dialog = nullptr;
    // The assignment inside the condition keeps the last lookup: if no dialog turns up within 5 s
    // the pointer stays null and this picture and the next are skipped.
    pellara::test::waitUntil([&] { return (dialog = window.findChild<NameDialog*>()) && dialog->isVisible(); }, 5000);
    if (dialog) {
        QTest::qWait(100);
        QPixmap over = page->grab();
        QPainter p(&over);
        p.fillRect(over.rect(), QColor(0, 0, 0, 80));
        // Centred across, with a third of the spare height above: a 400 × 180 dialog on a 1280 ×
        // 780 page lands at 440, 200.
        const QPixmap d = dialog->grab();
        p.drawPixmap((over.width() - d.width()) / 2, (over.height() - d.height()) / 3, d);
        // The painter must let go of the pixmap before it is saved.
        p.end();
        over.save(out + QStringLiteral("/name-dialog") + suffix);
        // Read before Return is pressed, while the dialog and its field are still there.
        const QString made = s.currentTab().path + QStringLiteral("/") + dialog->field()->text();
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // The selection becoming exactly the new path shows that the folder was made.
        pellara::test::waitUntil([&] { return s.selection().paths() == QStringList { made }; }, 5000);
        shot(QStringLiteral("new-folder"));
    }
    s.selectTab(0);
    s.navigate(home);
    page->searchBox()->setText(QStringLiteral("file_1"));
    QTest::keyClick(page->searchBox(), Qt::Key_Return);
    shot(QStringLiteral("search"));
    s.search(QString());
    page->toolbar()->breadcrumb()->startEditing();
    shot(QStringLiteral("breadcrumb-edit"));
    window.resize(900, 600);
    page->resize(window.size());
    shot(QStringLiteral("compact"));
    return 0;
}
