// servers_transfer_tool download|upload HOST USER PORT KEY REMOTE_FOLDER NAME|LOCAL_PATH [LOCAL_FOLDER]
// One transfer through Transfer, for the benchmark script; exits 0 on success.
#include "core/app_error.h"
#include "servers/transfer.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace pellara;

// Exits with 0 on success, 1 when the transfer fails and 2 for missing arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The count includes the program name: upload needs 8 entries, and download needs a ninth, the
    // local folder.
    if (a.size() < 8 || (a[1] == "download" && a.size() < 9)) {
        QTextStream(stderr) << "uso: " << a.value(0)
                            << " download|upload HOST USER PORT KEY PASTA_REMOTA NOME|CAMINHO [PASTA_LOCAL]\n";
        return 2;
    }
    const Server server { QStringLiteral("bench"), a[2], a[3], a[4].toInt(), a[5] };
    Transfer transfer;
    // The orders differ: download takes remote folder, name, local folder, while upload takes the
    // local path before the remote folder.
    QFuture<void> future = a[1] == QLatin1String("download") ? transfer.download(server, a[6], a[7], a[8])
                                                             : transfer.upload(server, a[7], a[6]);
    int code = 0;
    // With app as context, both continuations run on the main thread, where they can end the event
    // loop.
    future.then(&app, [] { QCoreApplication::exit(0); }).onFailed(&app, [&code](const AppError& error) {
        QTextStream(stderr) << error.message() << "\n";
        code = 1;
        QCoreApplication::exit(1);
    });
    app.exec();
    return code;
}
