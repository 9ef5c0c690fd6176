// One side of the list-view benchmark, in its own process so peak memory is its own:
//   explorer_list_view_bench ours|qt FOLDER
// Prints "first_rows_ms scroll_page_ms peak_kb" for opening FOLDER in a list view: ours is
// the files pane fed by the engine's listing (timed from the engine's answer), qt is
// QFileSystemModel with a QTreeView (timed from the model's directoryLoaded).
#include "core/async.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_launcher.h"
#include "files/file_selection.h"
#include "files/widgets/files_pane.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QScrollBar>
#include <QTreeView>
#include <cstdio>

using namespace pellara;

namespace {

// Counts paints of a viewport.
class PaintProbe : public QObject {
public:
    // Counts up and is never reset; callers compare it with an earlier value.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the viewport, so the painting being timed really
        // takes place.
        return false;
    }
};

// Peak resident memory of this process in kB, or -1 if it cannot be read. From "VmHWM:   51200
// kB", mid(6) drops the label, and the first word after trimming gives 51200.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Waits for the next paint of `viewport` and returns the elapsed time of `timer`.
double untilPainted(QWidget* viewport, PaintProbe& probe, QElapsedTimer& timer)
{
    // The probe must already be installed on the viewport and a paint must be due, since the loop
    // has no time limit. The filter sees the event before the widget does, but processEvents
    // returns after the widget has handled it, so the time includes the painting.
    const int before = probe.paints;
    while (probe.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
    (void)viewport;
}

double scrollPage(QAbstractScrollArea* area, PaintProbe& probe)
{
    QElapsedTimer timer;
    timer.start();
    QScrollBar* bar = area->verticalScrollBar();
    // Advances by the viewport's height in the bar's own units. setValue stops at the maximum, and
    // an unchanged value brings no repaint, so the folder must be long enough to scroll.
    bar->setValue(bar->value() + area->viewport()->height());
    return untilPainted(area->viewport(), probe, timer);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // Any other word selects the Qt side.
    const bool ours = QByteArray(argv[1]) == "ours";
    const QString folder = QString::fromLocal8Bit(argv[2]);
    PaintProbe probe;
    double first = 0, scroll = 0;
    QWidget window;
    window.resize(1100, 760);

    if (ours) {
        const QString engine = QCoreApplication::applicationDirPath() + QStringLiteral("/pellara_explorer_engine");
        QFuture<int> started = _ensureEngineAt(engine);
        // Keeps the event loop turning while waiting, instead of blocking the thread in the
        // future.
        while (!started.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EngineClient client;
        QFuture<QList<FileEntry>> listing = client.list(folder);
        while (!listing.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QList<FileEntry> entries = listing.result();
        FileSelection selection;
        QElapsedTimer timer;
        // Started once the entries are in hand, so neither starting the engine nor listing the
        // folder is counted.
        timer.start();
        auto* pane = new FilesPane(folder, ViewMode::list, false, selection, {}, false, &window);
        pane->resize(window.size());
        pane->setListing(readyFuture(QList<FileEntry>(entries)));
        window.show();
        while (pane->shownState() != QLatin1String("items"))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto* view = static_cast<QAbstractScrollArea*>(pane->itemView());
        view->viewport()->installEventFilter(&probe);
        // The first rows may have been painted before the probe was installed. Asking for another
        // paint makes sure there is one to wait for.
        view->viewport()->update();
        first = untilPainted(view->viewport(), probe, timer);
        scroll = scrollPage(view, probe);
    } else {
        QFileSystemModel model;
        QTreeView view(&window);
        view.resize(window.size());
        // Lets the view take one row's height for all of them instead of measuring each.
        view.setUniformRowHeights(true);
        view.setRootIsDecorated(false);
        view.viewport()->installEventFilter(&probe);
        bool loaded = false;
        QElapsedTimer timer;
        QObject::connect(&model, &QFileSystemModel::directoryLoaded, &view, [&](const QString& path) {
            // The path has to equal FOLDER exactly as given, or `loaded` stays false and the wait
            // below does not end. The flag keeps a repeated signal from restarting the timer.
            if (path == folder && !loaded) {
                loaded = true;
                timer.start();
                // The view gets its model only now, so the time covers showing a loaded folder and
                // not reading it.
                view.setModel(&model);
                view.setRootIndex(model.index(folder));
                view.viewport()->update();
            }
        });
        // This starts the loading, so the signal is connected beforehand.
        model.setRootPath(folder);
        window.show();
        while (!loaded)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        first = untilPainted(view.viewport(), probe, timer);
        scroll = scrollPage(&view, probe);
    }
    // The peak is read last, so it covers the scroll as well as the opening.
    std::printf("%.2f %.2f %ld\n", first, scroll, peakKb());
    return 0;
}
