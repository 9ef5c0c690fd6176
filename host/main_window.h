#pragma once
// The main window: its content area hosts App; its size and place are remembered. Closing
// leaves full screen first, then hides the window while a tray item can bring it back, and
// quits when the desktop has no tray.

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

private:
    QWidget* _content;
    std::function<bool()> _trayAvailable;
};

} // namespace host
