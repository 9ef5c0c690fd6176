// Pellara_Explorer: one instance per user; creates the window, the tray item and the
// host's ends of the method channels, then hands the window's content to App.

#include "linux/quit_signals.h"
#include "linux/single_instance.h"
#include "main_window.h"
#include "menu_bar_item.h"
#include "opened_files.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "quicklook_channel.h"
#include "secret_reader.h"
#include "services/file_icons.h"
#include "services/files_channel.h"
#include "shell/app_entry.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellara Explorer"));
    QApplication::setOrganizationName(QStringLiteral("Pellara"));
    QApplication::setOrganizationDomain(QStringLiteral("pellara.tech"));
    QApplication::setDesktopFileName(QStringLiteral("tech.pellara.explorer"));
    // Closing or hiding the last window must not end the process, since the tray item can bring it
    // back; MainWindow calls quit itself when there is no tray.
    QApplication::setQuitOnLastWindowClosed(false);
    host::quitOnTerminationSignals();

    // Relative paths are resolved here, against this launch's own folder, because the running
    // instance may have a different one.
    const QStringList paths = host::pathsFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    host::SingleInstance instance;
    // Comes before the window and tray item are made, so a second launch shows neither. An empty
    // list is sent too, and then only brings the running window forward.
    if (instance.handOff(paths))
        return 0;
    instance.listen();

    // Paths wait here until App takes them.
    host::OpenedFiles::shared().add(paths);
    host::ensureIconTheme();

    host::MainWindow window;
    host::MenuBarItem menuBar(&window);
    pellara::MethodChannel(pellara::channels::files, pellara::MethodChannel::End::host)
        .setMethodCallHandler(host::filesHandler());
    host::QuickLookChannel quickLook(&window);
    // Paths added earlier caused no "available" call; they stay pending until App asks with
    // "take".
    host::OpenedFiles::shared().attach();
    host::SecretReader secrets;

    // Paths are stored before the window comes forward; add ignores an empty list, but
    // bringForward still runs.
    QObject::connect(&instance, &host::SingleInstance::pathsReceived, &window, [&window](const QStringList& received) {
        host::OpenedFiles::shared().add(received);
        window.bringForward();
    });

    window.show();
    pellara::startApp(window.content());
    return app.exec();
}
