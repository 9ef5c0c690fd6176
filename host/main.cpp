// Pellara_Explorer: creates the window and hands its content to App.

#include "app_entry.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellara Explorer"));
    QApplication::setOrganizationName(QStringLiteral("Pellara"));
    QApplication::setOrganizationDomain(QStringLiteral("pellara.tech"));
    QApplication::setDesktopFileName(QStringLiteral("tech.pellara.explorer"));

    host::MainWindow window;
    window.show();
    pellara::startApp(window.content());
    return app.exec();
}
