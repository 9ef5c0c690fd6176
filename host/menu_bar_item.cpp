/*
 * Puts the application in the system tray, with a menu and clicks that act on the main window.
 * Opening and the update check both go through open(), while quitting goes to QApplication.
 */
#include "menu_bar_item.h"

#include "main_window.h"
#include "platform/channels.h"
#include "platform/method_channel.h"

#include <QApplication>

namespace host {

MenuBarItem::MenuBarItem(MainWindow* window)
    : _window(window)
{
    _menu.addAction(QStringLiteral("Abrir Pellara Explorer"), this, &MenuBarItem::open);
    _menu.addAction(QStringLiteral("Procurar atualização…"), this, &MenuBarItem::checkForUpdates);
    _menu.addSeparator();
    _menu.addAction(QStringLiteral("Sair"), this, &MenuBarItem::quit);

    _item.setIcon(QIcon::fromTheme(QStringLiteral("folder")));
    _item.setToolTip(QStringLiteral("Pellara Explorer"));
    _item.setContextMenu(&_menu);
    // Only a click or double click opens the window; other activation reasons are ignored here.
    connect(&_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            open();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        _item.show();
}

void MenuBarItem::open()
{
    // The QPointer turns null once the window is destroyed, so a late click does nothing.
    if (_window)
        _window->bringForward();
}

void MenuBarItem::checkForUpdates()
{
    open();
    pellara::MethodChannel(pellara::channels::app, pellara::MethodChannel::End::host)
        .invokeMethod(QStringLiteral("checkForUpdates")); // the answer is not looked at
}

void MenuBarItem::quit()
{
    // MainWindow sees the resulting quit event first, and so accepts the close instead of hiding.
    QApplication::quit();
}

} // namespace host

#include "moc_menu_bar_item.cpp"
