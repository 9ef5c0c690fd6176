#pragma once
// The main window: its content area hosts App; its size and place are remembered, and it
// always opens inside a screen's available area. Closing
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
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Inside the screens' available areas, the minimum lowered where a screen is smaller.
    void _place();

    QWidget* _content;
    std::function<bool()> _trayAvailable;
    bool _quitting = false; // the application is quitting: closing may not be refused
    bool _placed = false; // it has a geometry to keep (saved, or placed once)
    bool _framed = false; // placed again with the window manager's frame
};

} // namespace host
