// The whole window opening a big folder, end to end:
//   explorer_open_folder_bench FOLDER
// Builds the host's main window with its channels, starts App in it (which starts the engine),
// waits for the first listing, then navigates the explorer page to FOLDER and stops the clock
// when the list view has painted FOLDER's rows. Then it scrolls to the end and back, each to
// its painted rows. Beside each span it reports the UI thread's longest block, measured as the
// longest gap between ticks of a 1 ms timer.
// Prints "first_rows_ms longest_block_ms scroll_ms scroll_block_ms".
#include "engine_client/route_records.h"
#include "explorer/widgets/explorer_page.h"
#include "files/entry_model.h"
#include "files/widgets/files_pane.h"
#include "main_window.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "quicklook_channel.h"
#include "services/file_icons.h"
#include "services/files_channel.h"
#include "shell/app_entry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

using namespace pellara;

namespace {

// The longest gap between two ticks of a 1 ms timer since the last restart().
class Watchdog : public QObject {
public:
    Watchdog()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
        _clock.start();
        _timer.start();
    }
    void restart()
    {
        _last = _clock.nsecsElapsed();
        _longest = 0;
    }
    // Counts the gap still open up to now.
    double longestMs() const { return double(std::max(_longest, _clock.nsecsElapsed() - _last)) / 1e6; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

// Quits `loop` once a viewport of the pane has painted rows under `folder`, on the turn of the
// event loop after that paint (so the paint itself is counted).
class RowsPainted : public QObject {
public:
    RowsPainted(FilesPane& pane, QString folder)
        : _pane(pane)
        , _prefix(folder + u'/')
    {
        for (QAbstractItemView* view : pane.findChildren<QAbstractItemView*>())
            view->viewport()->installEventFilter(this);
    }
    // Waits for the next such paint.
    void wait()
    {
        QEventLoop loop;
        _loop = &loop;
        loop.exec();
        _loop = nullptr;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !_loop)
            return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (!view || !view->model() || view->model()->rowCount() == 0 || view != _pane.itemView())
            return false;
        const QString first = view->indexAt(QPoint(4, 4)).data(EntryModel::PathRole).toString();
        if (first.startsWith(_prefix))
            QTimer::singleShot(0, _loop, &QEventLoop::quit);
        return false;
    }

private:
    FilesPane& _pane;
    QString _prefix;
    QEventLoop* _loop = nullptr;
};

template <typename Ready> void waitUntil(Ready ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellara Explorer"));
    QApplication::setOrganizationName(QStringLiteral("Pellara"));
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);

    host::ensureIconTheme();
    host::MainWindow window;
    MethodChannel(channels::files, MethodChannel::End::host).setMethodCallHandler(host::filesHandler());
    host::QuickLookChannel quickLook(&window);
    window.resize(1280, 780);
    window.show();
    startApp(window.content());

    // The start: the engine runs and the home folder is shown.
    ExplorerPage* page = nullptr;
    waitUntil([&] {
        page = window.findChild<ExplorerPage*>();
        return page && page->filesPane() && page->filesPane()->shownState() != QLatin1String("pending");
    });
    FilesPane& pane = *page->filesPane();
    RowsPainted painted(pane, folder);
    Watchdog watchdog;
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    watchdog.restart();
    clock.start();
    page->state().navigate(folder);
    painted.wait();
    const double first = double(clock.nsecsElapsed()) / 1e6;
    const double firstBlock = watchdog.longestMs();

    auto* view = static_cast<QAbstractItemView*>(pane.itemView());
    watchdog.restart();
    clock.start();
    view->scrollToBottom();
    painted.wait();
    view->scrollToTop();
    painted.wait();
    const double scroll = double(clock.nsecsElapsed()) / 1e6;
    const double scrollBlock = watchdog.longestMs();

    std::printf("%.1f %.1f %.1f %.1f\n", first, firstBlock, scroll, scrollBlock);
    std::fflush(stdout);
    return 0;
}
