#pragma once
// A cloud file as one run sees it, and the outcomes of the download and upload runs.

#include <QString>
#include <QStringList>

namespace pellara::drive {

struct CloudFile {
    QString workspaceId;
    QString id;
    QString path; // relative path chosen for it locally
    QString checksum; // lower-case, "" when the drive gave none
    qint64 size = 0;
    bool aiExcluded = false;
    qint64 modified = -1; // ms of the item's last change (else its creation); -1 unknown

    bool operator==(const CloudFile&) const = default;
};

} // namespace pellara::drive

// Relocatable: a long list of files grows in place instead of being copied whole.
Q_DECLARE_TYPEINFO(pellara::drive::CloudFile, Q_RELOCATABLE_TYPE);

namespace pellara::drive {

struct SyncReport {
    int downloaded = 0;
    int moved = 0;
    int alreadyThere = 0;
    QStringList conflicts; // local copies of cloud versions
    QStringList localEdits; // edited here only
    QStringList outsideCloud; // gone from the cloud, kept here
    QStringList failures;
    QStringList forbidden; // workspace labels
    bool stopped = false;

    bool failed() const { return !failures.isEmpty(); }
    QString summary() const;
};

struct UploadReport {
    int sent = 0;
    int updated = 0;
    int renamed = 0;
    QStringList failures;

    // "" when there is nothing to report.
    QString summary() const;
};

} // namespace pellara::drive
