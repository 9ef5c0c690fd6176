#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>

namespace host {

namespace {
const QString geometryKey = QStringLiteral("PellaraExplorerJanela");
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , _content(new QWidget(this))
    , _trayAvailable(&QSystemTrayIcon::isSystemTrayAvailable)
{
    setWindowTitle(QStringLiteral("Pellara Explorer"));
    setMinimumSize(1000, 560);
    setCentralWidget(_content);
    // QApplication::quit() first asks every window to close and gives up when one refuses;
    // the quit event reaches this filter before that, so the window knows not to refuse.
    QCoreApplication::instance()->installEventFilter(this);
    QSettings settings;
    if (!restoreGeometry(settings.value(geometryKey).toByteArray())) {
        resize(1280, 780);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void MainWindow::bringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        _quitting = true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QSettings().setValue(geometryKey, saveGeometry());
    if (_quitting) {
        event->accept();
        return;
    }
    if (isFullScreen()) {
        event->ignore();
        showNormal();
        return;
    }
    if (_trayAvailable && _trayAvailable()) {
        event->ignore();
        hide();
        return;
    }
    // No tray: a hidden window could never come back, so closing ends the application.
    event->accept();
    QApplication::quit();
}

} // namespace host

#include "moc_main_window.cpp"
