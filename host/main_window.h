#pragma once
// The main window: its content area hosts App; its size and place are remembered. Closing
// leaves full screen first, then hides the window while a tray item can bring it back, and
// quits when the desktop has no tray. When the application quits ("Sair", the desktop's quit
// request, SIGTERM), the window closes for good.

#include <QMainWindow>
#include <functional>

namespace host {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QWidget* content() const { return _content; }

    // Restores a minimized window, shows it, raises it and gives it the focus.
    void bringForward();
    // Whether a tray item can bring a hidden window back (a test may decide instead).
    void setTrayAvailable(std::function<bool()> available) { _trayAvailable = std::move(available); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _content;
    std::function<bool()> _trayAvailable;
    bool _quitting = false; // the application is quitting: closing may not be refused
};

} // namespace host
