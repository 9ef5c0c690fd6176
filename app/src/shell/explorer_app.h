#pragma once
// The root view: the application frame around the home screen.

#include <QWidget>

namespace pellara {

class ExplorerApp : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerApp(QWidget* parent = nullptr);
};

} // namespace pellara
