#pragma once
// The main window: its content area hosts App; its size and place are remembered.

#include <QMainWindow>

namespace host {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QWidget* content() const { return _content; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* _content;
};

}  // namespace host
