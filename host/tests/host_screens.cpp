// host_screens OUTDIR IMAGE PDF: starts the host as the application does, then saves
// pictures of the main window, the tray menu and the preview panel on an image and on a
// PDF. For looking at the host under Xvfb; not a test.
#include "linux/preview_panel.h"
#include "main_window.h"
#include "menu_bar_item.h"
#include "opened_files.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "quicklook_channel.h"
#include "services/file_icons.h"
#include "services/files_channel.h"
#include "shell/app_entry.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

// Starts the host's parts in one process and then follows a fixed timetable of single-shot timers,
// each saving a picture and preparing the next. The channel handlers are in place before startApp,
// so App finds them from its first call. The timer lambdas refer to locals of main, which stay
// alive because the event loop runs inside it. The last timer ends the program.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellara Explorer"));
    QApplication::setOrganizationName(QStringLiteral("Pellara"));
    // Leaves the end to the last timer; closing a window in between must not stop the run.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 4)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString image = QString::fromLocal8Bit(argv[2]);
    const QString pdf = QString::fromLocal8Bit(argv[3]);

    host::ensureIconTheme();
    host::MainWindow window;
    host::MenuBarItem menuBar(&window);
    pellara::MethodChannel(pellara::channels::files, pellara::MethodChannel::End::host)
        .setMethodCallHandler(host::filesHandler());
    host::QuickLookChannel quickLook(&window);
    host::OpenedFiles::shared().attach();
    window.show();
    pellara::startApp(window.content());

    // Goes through App's end of the channel, as a real request would, and ignores the answer.
    const auto preview = [](const QStringList& paths, int index) {
        pellara::MethodChannel(pellara::channels::quicklook)
            .invokeMethod(
                QStringLiteral("preview"), QVariantMap { { "paths", QVariant(paths).toList() }, { "index", index } });
    };
    QTimer::singleShot(4000, [&] { window.grab().save(out + "/window.png"); });
    QTimer::singleShot(
        4500, [&] { menuBar.menu()->popup(window.geometry().topLeft() + QPoint(window.width() - 260, 8)); });
    QTimer::singleShot(5200, [&] {
        menuBar.menu()->grab().save(out + "/tray_menu.png");
        menuBar.menu()->hide();
        // The order sets what the later timers find: image, PDF, text, then a file without a
        // preview. Each timer saves the current page and calls next(), and the gap before the
        // following one is its time to load.
        preview({ image, pdf, QStringLiteral("/etc/hostname"), QStringLiteral("/bin/true") }, 0);
    });
    QTimer::singleShot(6500, [&] {
        quickLook.panel()->grab().save(out + "/preview_image.png");
        quickLook.panel()->next();
    });
    QTimer::singleShot(8000, [&] {
        quickLook.panel()->grab().save(out + "/preview_pdf.png");
        quickLook.panel()->next();
    });
    QTimer::singleShot(8800, [&] {
        quickLook.panel()->grab().save(out + "/preview_text.png");
        quickLook.panel()->next();
    });
    QTimer::singleShot(9600, [&] {
        quickLook.panel()->grab().save(out + "/preview_file.png");
        // Window 0 stands for the whole screen, so this picture also shows how the windows lie
        // over each other.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(out + "/screen.png");
        QApplication::quit();
    });
    return app.exec();
}
