// servers_listing_tool list|sizes FOLDER [HOST USER PORT KEY]
// Runs the list or size script on FOLDER (here, or on the server) through RecordStream as
// the pages do, and prints "records first_ms total_ms" for the benchmark scripts.
#include "platform/ssh.h"
#include "remote/listing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace pellara;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3 && a.size() != 7) {
        QTextStream(stderr) << "uso: " << a.value(0) << " list|sizes PASTA [HOST USUARIO PORTA CHAVE]\n";
        return 2;
    }
    std::optional<SshTarget> target;
    if (a.size() == 7)
        target = SshTarget { a[3], a[4], a[5].toInt(), a[6] };
    const bool sizes = a[1] == QLatin1String("sizes");
    QElapsedTimer clock;
    clock.start();
    auto stream = Ssh::records(sizes ? sizeScript(a[2]) : listScript(a[2]), target);
    qint64 count = 0;
    qint64 first = -1;
    QString failure;
    QObject::connect(stream.get(), &RecordStream::record, [&](const QString& record) {
        if (parseEntry(record, sizes ? 1024 : 1)) {
            if (first < 0)
                first = clock.elapsed();
            ++count;
        }
    });
    QObject::connect(stream.get(), &RecordStream::failed, [&](const QString& message) { failure = message; });
    QObject::connect(stream.get(), &RecordStream::finished, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    if (!failure.isEmpty()) {
        QTextStream(stderr) << failure << "\n";
        return 1;
    }
    QTextStream(stdout) << count << " " << first << " " << clock.elapsed() << "\n";
    return 0;
}
