#include "main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace host {

namespace {
const QString geometryKey = QStringLiteral("PellaraExplorerJanela");
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), _content(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Pellara Explorer"));
    setMinimumSize(1000, 560);
    setCentralWidget(_content);
    QSettings settings;
    if (!restoreGeometry(settings.value(geometryKey).toByteArray())) {
        resize(1280, 780);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QSettings().setValue(geometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

}  // namespace host
