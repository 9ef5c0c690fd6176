// Renders the file operations' screens to PNGs for a look: files_ops_shots OUT_DIR.
// The pane shows a small temporary folder; menus, dialog, drag label and message bar are
// drawn over a grab of the window where they would appear.

#include "core/async.h"
#include "files/file_selection.h"
#include "files/widgets/file_menu.h"
#include "files/widgets/file_name_dialog.h"
#include "files/widgets/files_pane.h"
#include "ui/draggable_entry.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace pellara;

namespace {

// Folders come first and then files, each group by name. Hidden entries are left out because the
// filter lacks QDir::Hidden. main picks rows by number, so it depends on folders staying ahead of
// files.
QList<FileEntry> listing(const QString& folder)
{
    QList<FileEntry> out;
    for (const QFileInfo& info :
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name))
        out.append(
            FileEntry { info.fileName(), info.absoluteFilePath(), info.isDir(), info.size(), info.lastModified() });
    return out;
}

void save(const QPixmap& pixmap, const QString& path)
{
    // qFatal ends the program, so a run that returns 0 has written all five pictures.
    // QPixmap::save creates no folders, so the output folder must exist beforehand.
    if (!pixmap.save(path))
        qFatal("could not write %s", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Set before any widget is built, so that each one is made under the chosen theme. Only the
    // exact value "dark" turns it on; an unset variable gives false.
    Theme::instance().setDark(qEnvironmentVariable("PELLARA_THEME") == QLatin1String("dark"));

    // Removed with its contents when main returns. It is declared before the window, so it
    // outlives the pane that shows it.
    QTemporaryDir dir;
    const QString w = dir.path();
    for (const char* d : { "Documentos", "Fotos", "Projetos" })
        QDir(w).mkdir(QString::fromUtf8(d));
    for (const char* f : { "relatório.pdf", "notas.txt", "praia.jpg", "orçamento.csv" }) {
        // The QFile closes at the end of each pass, which flushes the text before listing() reads
        // the sizes.
        QFile file(w + u'/' + QString::fromUtf8(f));
        file.open(QIODevice::WriteOnly);
        file.write("conteúdo");
    }

    QWidget window;
    window.resize(900, 560);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    FileSelection selection;
    FilesPane* pane = new FilesPane(w, ViewMode::list, false, selection, {}, false, &window);
    layout->addWidget(pane);
    MessageBar bar;
    new MessageBarView(&window, bar);
    pane->setListing(readyFuture(listing(w)));
    window.show();
    // visible() is read only once the items are up. The indexes below rely on three folders at 0
    // to 2 and four files at 3 to 6.
    pellara::test::waitUntil([&] { return pane->shownState() == QLatin1String("items"); }, 5000);
    const QList<FileEntry> visible = pane->state().visible();
    auto* view = qobject_cast<QAbstractItemView*>(pane->itemView());

    // Context menu on one selected folder with a full clipboard, and on the background.
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 0)
            selection.set({ visible.at(1).path });
        else
            selection.clear();
        // Runs the event loop briefly so the selection change is painted before the grab.
        QTest::qWait(50);
        QMenu menu(&window);
        fillFileMenu(menu, true, true, variant == 0 ? 1 : 0);
        // popup() returns at once, unlike exec(), so the code can go on and grab the open menu.
        menu.popup(window.mapToGlobal(QPoint(220, 120)));
        pellara::test::waitUntil([&] { return menu.isVisible(); }, 2000);
        // grab() renders the window and its child widgets only. The menu is a top-level window of
        // its own, so it is painted on afterwards at its position mapped back into the window.
        QPixmap shot = window.grab();
        QPainter p(&shot);
        p.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
        p.end();
        save(shot, out + (variant == 0 ? "/menu_item.png" : "/menu_background.png"));
        menu.close();
    }

    // The name dialog, drawn centred over the window.
    {
        FileNameDialog dialog(
            &window, QStringLiteral("Renomear"), QStringLiteral("relatório.pdf"), false, QStringLiteral("Renomear"));
        dialog.show();
        QTest::qWait(50);
        // A name with a slash is refused, so submit() leaves the dialog open with its error
        // showing, and that is the state pictured.
        dialog.field()->setText(QStringLiteral("a/b"));
        dialog.submit();
        QTest::qWait(50);
        QPixmap shot = window.grab();
        QPainter p(&shot);
        // Black at alpha 80 of 255, about 31 percent, dims the window before the dialog is drawn
        // on top.
        p.fillRect(shot.rect(), QColor(0, 0, 0, 80));
        const QPixmap d = dialog.grab();
        p.drawPixmap((shot.width() - d.width()) / 2, (shot.height() - d.height()) / 2, d);
        p.end();
        save(shot, out + "/name_dialog.png");
    }

    // A drag of three selected files hovering over a folder.
    {
        QStringList paths;
        for (int i = 3; i < 6; ++i)
            paths.append(visible.at(i).path);
        selection.set(paths);
        const QRect target = view->visualRect(view->model()->index(2, 0));
        // The events only point at this payload and sendEvent does not take it over, so it has to
        // live until the leave event has been handled.
        QMimeData* data = DraggableEntry::payloadData(paths);
        const QPoint at = target.center();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        QTest::qWait(50);
        QPixmap shot = window.grab();
        QPainter p(&shot);
        p.drawPixmap(view->viewport()->mapTo(&window, at) + QPoint(12, 12), DraggableEntry::dragPixmap(paths));
        p.end();
        save(shot, out + "/drag.png");
        // Ends the hover before the payload is freed and before the message bar picture is taken.
        QDragLeaveEvent leave;
        QApplication::sendEvent(view->viewport(), &leave);
        delete data;
    }

    // The message bar.
    selection.clear();
    bar.show(QStringLiteral("3 itens para mover. Abra a pasta de destino e use Ctrl+V."));
    QTest::qWait(50);
    save(window.grab(), out + "/message_bar.png");
    return 0;
}
