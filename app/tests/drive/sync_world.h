#pragma once
// A drive folder and the stand-in service side by side, for end-to-end sync runs: local
// files written with distinct old stamps, the cloud shaped through the control routes, and
// snapshots of every content on both sides.

#include "drive/sync/download_run.h"
#include "drive/sync/upload_run.h"
#include "drive_service_fixture.h"
#include "qstring_print.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>

namespace pellara::test {

class SyncWorld {
public:
    explicit SyncWorld(QStringList serviceArguments = {});

    static inline const QString folder = QStringLiteral("Arquivos Pessoais");
    DriveService service;
    QTemporaryDir dir;
    QString root;
    drive::HttpUploadRemote remote;

    // Local file under the personal workspace's folder, with a stamp in the past that no
    // other write shares.
    void write(const QString& rel, const QByteArray& content);
    QByteArray read(const QString& rel) const;
    bool has(const QString& rel) const;
    void remove(const QString& rel);
    void rename(const QString& from, const QString& to);
    QString path(const QString& rel) const { return root + QLatin1Char('/') + folder + QLatin1Char('/') + rel; }

    // path (below the workspace folder) → content, .pellara left out.
    QMap<QString, QByteArray> localFiles() const;
    // Time passes: every local file's stamp moves a day back, so none is recent any more.
    void age();
    QMap<QString, QByteArray> cloudFiles() { return service.files(); }
    // path → sorted contents, twins of one name together.
    QMap<QString, QList<QByteArray>> cloudVersions() { return service.versions(); }

    // `read`: what an upload half of the same sync read and left as it was (none: read it).
    drive::SyncReport down(drive::StopTest stop = {}, drive::ReadAlready read = {});
    drive::UploadReport up(drive::StopTest stop = {});
    // Upload then download, as one sync does (the download takes what the upload read and left
    // unchanged); the two summaries, for messages.
    QString sync(drive::StopTest stop = {});

    // Every content present anywhere: local files, live cloud files, the cloud's trash.
    QSet<QByteArray> everything();
    // Contents in `before` that are found nowhere now.
    QStringList lost(const QSet<QByteArray>& before);
    // Cloud files whose content is nowhere here, and local files that could be sent whose
    // content the cloud lacks (its trash included). Files the last download reported as gone
    // from the cloud are kept here only and never sent, so they are left out.
    QStringList differences();
    // Paths (below the workspace folder) the last download reported as gone from the cloud.
    QSet<QString> keptHere;

private:
    qint64 _nextStamp;
};

} // namespace pellara::test
