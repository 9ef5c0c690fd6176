#include "sync_world.h"

#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace pellara::test {

using namespace pellara::drive;

// Members are built in the order the class declares them: root needs dir, and remote needs the
// address of a service that already exists. The stamp starts 24 hours back and each write adds one
// second, so 86,400 writes fit before it reaches the starting moment.
SyncWorld::SyncWorld(QStringList serviceArguments)
    : service(std::move(serviceArguments))
    , root(dir.path() + QStringLiteral("/PellaraDrive"))
    , remote(DriveService::token, service.url())
    , _nextStamp(QDateTime::currentMSecsSinceEpoch() - 24LL * 3600 * 1000)
{
    QDir().mkpath(root);
    remote.headLimitMs = 3000;
    remote.readLimitMs = 3000;
    remote.silenceLimitMs = 3000;
    remote.uploadHeadLimitMs = 3000;
}

void SyncWorld::write(const QString& rel, const QByteArray& content)
{
    writeFile(path(rel), content);
    QFile file(path(rel));
    // setFileTime needs an open file, and ReadWrite opens it without emptying it as WriteOnly
    // would.
    file.open(QIODevice::ReadWrite);
    // Stamping comes after the content, since writing moves the modification time to now. A
    // rewrite of the same path also gets a later stamp than before.
    _nextStamp += 1000;
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(_nextStamp), QFileDevice::FileModificationTime);
}

QByteArray SyncWorld::read(const QString& rel) const
{
    return readFile(path(rel));
}

bool SyncWorld::has(const QString& rel) const
{
    return QFileInfo::exists(path(rel));
}

void SyncWorld::remove(const QString& rel)
{
    QFile::remove(path(rel));
}

void SyncWorld::rename(const QString& from, const QString& to)
{
    // QFile::rename does not create folders, so the target's parent is made first. It does not
    // replace an existing target either.
    QDir().mkpath(QFileInfo(path(to)).path());
    QFile::rename(path(from), path(to));
}

QMap<QString, QByteArray> SyncWorld::localFiles() const
{
    QMap<QString, QByteArray> out;
    // The base ends in a slash, so cutting its length from a full path leaves a key such as
    // "docs/a.txt".
    const QString base = root + QLatin1Char('/') + folder + QLatin1Char('/');
    QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        out.insert(file.mid(base.size()), readFile(file));
    }
    return out;
}

void SyncWorld::age()
{
    QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Each file moves back from its own stamp, so the order between files survives and a
        // second call makes it two days.
        const QDateTime modified = QFileInfo(file).lastModified();
        file.open(QIODevice::ReadWrite);
        file.setFileTime(modified.addDays(-1), QFileDevice::FileModificationTime);
    }
}

SyncReport SyncWorld::down(StopTest stop, ReadAlready read)
{
    SyncReport report = run(downloadWorkspaces(stop ? stop : StopTest([] { return false; }), {}, remote, root, {},
        { SyncWorkspace { QStringLiteral("personal"), folder } }, std::move(read)));
    // A stopped run leaves the earlier set alone. Otherwise it is rebuilt: the folder name has 17
    // characters, so mid(18) turns "Arquivos Pessoais/a.txt" into "a.txt".
    if (!report.stopped) {
        keptHere.clear();
        for (const QString& path : report.outsideCloud)
            keptHere.insert(path.mid(folder.size() + 1));
    }
    return report;
}

UploadReport SyncWorld::up(StopTest stop)
{
    const QList<UploadPlan> plans
        = run(planWorkspaces(remote, root, { SyncWorkspace { QStringLiteral("personal"), folder } }));
    return run(runUploads(remote, root, plans, stop ? stop : StopTest([] { return false; })));
}

QString SyncWorld::sync(StopTest stop)
{
    QString text;
    // Stays empty when planning or uploading throws, so the download is told of nothing already
    // read.
    ReadAlready read;
    try {
        const QList<UploadPlan> plans
            = run(planWorkspaces(remote, root, { SyncWorkspace { QStringLiteral("personal"), folder } }));
        const UploadReport sent = run(runUploads(remote, root, plans, stop ? stop : StopTest([] { return false; })));
        read = unchangedReads(plans, sent);
        text = QStringLiteral("envio: ") + sent.summary() + QStringLiteral(" ")
            + sent.failures.join(QStringLiteral("; "));
    } catch (const std::exception& e) {
        // A failed planning does not keep the download from running.
        text = QStringLiteral("envio: ") + QString::fromUtf8(e.what());
    }
    const SyncReport got = down(stop, std::move(read));
    return text + QStringLiteral(" | download: ") + got.summary() + QStringLiteral(" ")
        + got.failures.join(QStringLiteral("; "));
}

QSet<QByteArray> SyncWorld::everything()
{
    QSet<QByteArray> all;
    for (const QByteArray& content : localFiles())
        all.insert(content);
    // This walk takes in the whole root, so files beside the workspace folder count too. A copy
    // under .pellara does not count as present by itself.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.contains(QStringLiteral("/.pellara/")))
            all.insert(readFile(file));
    }
    for (const QByteArray& content : service.everyContent())
        all.insert(content);
    return all;
}

QStringList SyncWorld::lost(const QSet<QByteArray>& before)
{
    // Contents are compared as a set: if two files held the same bytes, losing one of them is not
    // reported.
    const QSet<QByteArray> now = everything();
    QStringList missing;
    for (const QByteArray& content : before)
        if (!now.contains(content))
            missing.append(QString::fromUtf8(content));
    return missing;
}

QStringList SyncWorld::differences()
{
    // Content, not names: a file may sit under a numbered name on one side after a fault.
    QStringList out;
    const QMap<QString, QByteArray> local = localFiles();
    const QMap<QString, QByteArray> cloud = cloudFiles();
    QSet<QByteArray> localContents;
    QSet<QByteArray> cloudContents;
    for (const QByteArray& content : local)
        localContents.insert(content);
    // A local file the cloud deleted stays here; the drive's trash holds it unless it was
    // edited here, and then the download reports it as kept here only.
    for (const QByteArray& content : service.everyContent())
        cloudContents.insert(content);
    for (auto it = cloud.cbegin(); it != cloud.cend(); ++it)
        if (!localContents.contains(it.value()))
            out.append(QStringLiteral("só na nuvem: ") + it.key());
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        bool sendable = true;
        // One refused segment is enough, so a file inside a folder that is never uploaded is
        // excused as well.
        for (const QString& segment : it.key().split(QLatin1Char('/')))
            sendable = sendable && !neverUpload(segment);
        if (sendable && !keptHere.contains(it.key()) && !cloudContents.contains(it.value()))
            out.append(QStringLiteral("só aqui: ") + it.key());
    }
    return out;
}

} // namespace pellara::test
