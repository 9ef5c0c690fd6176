// One side of the drive sync benchmarks, in its own process so its time and peak memory are
// its own:
//   drive_sync_bench sync|download URL TOKEN ROOT
// sync: one sync of the personal workspace as the coordinator runs it with uploads on (the
// upload half, then the download half); download: the download half alone. ROOT is the drive
// folder. Prints one JSON line: the time of each half, what the reports counted, the first
// failure, the resident memory at the start and the peak; on the error stream, the end of the
// upload half and every thousandth file of the download half as they come.
#include "drive/sync/download_run.h"
#include "drive/sync/upload_run.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <sys/resource.h>

using namespace pellara::drive;

namespace {

struct Outcome {
    double upMs = 0;
    double downMs = 0;
    UploadReport up;
    SyncReport down;
};

// The one place that calls the sync engines.
QCoro::Task<Outcome> runOnce(HttpUploadRemote& remote, QString root, bool upload)
{
    const QList<SyncWorkspace> wanted { SyncWorkspace {
        QStringLiteral("personal"), QStringLiteral("Arquivos Pessoais") } };
    const StopTest never = [] { return false; };
    Outcome out;
    QElapsedTimer timer;
    timer.start();
    // What the upload half read and left unchanged the download works from, as the
    // coordinator hands it on.
    ReadAlready read;
    if (upload) {
        const QList<UploadPlan> plans = co_await planWorkspaces(remote, root, wanted);
        out.up = co_await runUploads(remote, root, plans, never);
        read = unchangedReads(plans, out.up);
        out.upMs = double(timer.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "envio em %.0f ms\n", out.upMs);
        timer.restart();
    }
    // How far a run got when it is stopped before its end.
    const Progress progress = [&timer](int done, int total, const QString&) {
        if (done % 1000 == 0)
            std::fprintf(
                stderr, "download: %d de %d arquivos em %.0f ms\n", done, total, double(timer.nsecsElapsed()) / 1e6);
    };
    const QSet<QString> nothingOff;
    out.down = co_await downloadWorkspaces(never, progress, remote, root, nothingOff, wanted, std::move(read));
    out.downMs = double(timer.nsecsElapsed()) / 1e6;
    co_return out;
}

long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long peakKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args[1] != QLatin1String("sync") && args[1] != QLatin1String("download"))) {
        std::fprintf(stderr, "uso: drive_sync_bench sync|download URL TOKEN PASTA\n");
        return 2;
    }
    HttpUploadRemote remote(args[3], args[2]);
    const long startKib = residentKib();
    Outcome out;
    try {
        out = QCoro::waitFor(runOnce(remote, args[4], args[1] == QLatin1String("sync")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a sincronização falhou: %s\n", e.what());
        return 1;
    }
    const QStringList failures = out.up.failures + out.down.failures;
    const QJsonObject line {
        { QStringLiteral("up_ms"), out.upMs },
        { QStringLiteral("down_ms"), out.downMs },
        { QStringLiteral("sent"), out.up.sent },
        { QStringLiteral("updated"), out.up.updated },
        { QStringLiteral("renamed"), out.up.renamed },
        { QStringLiteral("downloaded"), out.down.downloaded },
        { QStringLiteral("moved"), out.down.moved },
        { QStringLiteral("already"), out.down.alreadyThere },
        { QStringLiteral("conflicts"), int(out.down.conflicts.size()) },
        { QStringLiteral("local_edits"), int(out.down.localEdits.size()) },
        { QStringLiteral("outside"), int(out.down.outsideCloud.size()) },
        { QStringLiteral("failures"), int(failures.size()) },
        { QStringLiteral("first_failure"), failures.value(0) },
        { QStringLiteral("start_kib"), qint64(startKib) },
        { QStringLiteral("peak_kib"), qint64(peakKib()) },
    };
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}
