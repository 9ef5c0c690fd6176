// Pellara_Explorer: one instance per user; creates the window, the tray item and the
// host's ends of the method channels, then hands the window's content to App.

#include "linux/command_line.h"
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

#include <cstdio>
#include <cstdlib>

// Runs start-up in an order the steps depend on: options that only print an answer, the display
// check, QApplication, then the hand-off to a running instance. A process whose paths another
// instance took exits before it makes a window. Otherwise the paths are queued, the window, tray
// item and channel ends are built, and App starts last, so that its first calls find their
// handlers. Later launches arrive through pathsReceived, which queues their paths and raises the
// window.
int main(int argc, char** argv)
{
    // Answered before Qt looks for a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = host::commandLineAnswer(arguments, QStringLiteral(PELLARA_APP_VERSION))) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!host::displayAvailable([](const char* name) { return qEnvironmentVariable(name); })) {
        std::fputs(host::noDisplayMessage().toLocal8Bit().constData(), stderr);
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellara Explorer"));
    QApplication::setOrganizationName(QStringLiteral("Pellara"));
    QApplication::setOrganizationDomain(QStringLiteral("pellara.tech"));
    QApplication::setDesktopFileName(QStringLiteral("tech.pellara.explorer"));
    // Hiding the window to the tray must not count as the end of the application.
    QApplication::setQuitOnLastWindowClosed(false);
    host::quitOnTerminationSignals();

    // QApplication has already taken its own options out of arguments(), so those never reach the
    // path list.
    const QStringList paths = host::pathsFromArguments(QApplication::arguments().mid(1), QDir::currentPath());
    host::SingleInstance instance;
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
    // The paths added above sent no "available", as nothing was attached yet; they wait for App's
    // "take".
    host::OpenedFiles::shared().attach();
    host::SecretReader secrets;

    QObject::connect(&instance, &host::SingleInstance::pathsReceived, &window, [&window](const QStringList& received) {
        host::OpenedFiles::shared().add(received);
        window.bringForward();
    });

    window.show();
    pellara::startApp(window.content());
    return app.exec();
}
