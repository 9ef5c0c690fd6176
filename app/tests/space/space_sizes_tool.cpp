// space_sizes_tool ADDRESS TOKEN FOLDER
// Sizes FOLDER's items through the engine at ADDRESS (host:port) as the space browser does
// for this computer, and prints "items first_ms total_ms" for bench/space_sizes.sh.
#include "engine_client/engine_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace pellara;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        QTextStream(stderr) << "uso: " << a.value(0) << " ENDERECO TOKEN PASTA\n";
        return 2;
    }
    EngineClient client(QStringLiteral("http://") + a[1], a[2]);
    QElapsedTimer clock;
    clock.start();
    const auto stream = client.sizes(a[3]);
    qint64 count = 0;
    qint64 first = -1;
    QString failure;
    QObject::connect(stream.get(), &SizeStream::item, [&](const SizedItem&) {
        if (first < 0)
            first = clock.elapsed();
        ++count;
    });
    QObject::connect(stream.get(), &SizeStream::failed, [&](const QString& message) { failure = message; });
    QObject::connect(stream.get(), &SizeStream::finished, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    if (!failure.isEmpty()) {
        QTextStream(stderr) << failure << "\n";
        return 1;
    }
    QTextStream(stdout) << count << " " << first << " " << clock.elapsed() << "\n";
    return 0;
}
