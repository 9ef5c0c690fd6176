// Runs ensureEngine for the engine file given as the only argument, prints the chosen
// address, and keeps running until killed (the watchdog tests kill it).
#include "engine_client/engine_launcher.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    pellara::_ensureEngineAt(QString::fromLocal8Bit(argv[1])).then(&app, [](int) {
        std::printf("%s\n", qPrintable(pellara::engineAddress()));
        std::fflush(stdout);
    });
    return app.exec();
}
