#pragma once
// The tray item: a folder icon with the menu "Abrir Pellara Explorer",
// "Procurar atualização…", "Sair".

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace host {

class MainWindow;

class MenuBarItem : public QObject {
    Q_OBJECT
public:
    explicit MenuBarItem(MainWindow* window);

    QMenu* menu() { return &_menu; }
    QSystemTrayIcon* item() { return &_item; }

    void open();
    // Brings the window forward, then sends "checkForUpdates" on the app channel.
    void checkForUpdates();
    void quit();

private:
    QSystemTrayIcon _item;
    QMenu _menu;
    QPointer<MainWindow> _window;
};

} // namespace host
