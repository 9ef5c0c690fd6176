#include "main_window.h"

#include "window_fit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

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
    setCentralWidget(_content);
    // QApplication::quit() first asks every window to close and gives up when one refuses;
    // the quit event reaches this filter before that, so the window knows not to refuse.
    QCoreApplication::instance()->installEventFilter(this);
    // A saved geometry is first taken as it was, then brought inside a screen that is there now.
    _placed = restoreGeometry(QSettings().value(geometryKey).toByteArray());
    _place();
    // A window on a monitor that goes away comes back inside the ones left (once Qt has moved it).
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
        [this] { QTimer::singleShot(0, this, &MainWindow::_place); });
}

void MainWindow::_place()
{
    if (isFullScreen() || isMaximized())
        return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const int primary = int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const WindowPlacement p
        = placeWindow(_placed ? std::optional(geometry()) : std::nullopt, areas, std::max(primary, 0), frame);
    setMinimumSize(p.minimum);
    setGeometry(p.geometry);
    _placed = true;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The window manager's frame is known once the window is shown: it must fit too.
    if (!_framed && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        _framed = true;
        _place();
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
