// The explorer window for the accessibility bridge check (bridge/sidebar_over_atspi.py):
// shows the app's page against the real engine until it is killed.
#include "engine_client/engine_launcher.h"
#include "shell/explorer_app.h"
#include "test_support.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace pellara;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("explorer_bridge_window"));
    if (test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))) <= 0)
        return 1;
    QWidget window;
    window.resize(1280, 780);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ExplorerApp(&window));
    window.show();
    return QApplication::exec();
}
