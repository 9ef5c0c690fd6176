// instance_probe NAME [PATH...]: hands the paths to the instance listening on NAME and
// prints "handed", or becomes that instance, prints "listening" and then one line
// "got <n>" plus the paths of every batch it receives.
#include "linux/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    host::SingleInstance instance(args[1]);
    if (instance.handOff(host::pathsFromArguments(args.mid(2), QDir::currentPath()))) {
        std::puts("handed");
        return 0;
    }
    if (!instance.listen())
        return 1;
    QObject::connect(&instance, &host::SingleInstance::pathsReceived, [](const QStringList& paths) {
        std::printf("got %d\n", int(paths.size()));
        for (const QString& path : paths)
            std::printf("%s\n", path.toUtf8().constData());
        std::fflush(stdout);
    });
    std::puts("listening");
    std::fflush(stdout);
    return app.exec();
}
