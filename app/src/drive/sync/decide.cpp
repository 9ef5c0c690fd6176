/*
 * Chooses what happens to one file by comparing three checksums, and finds the cloud's checksum
 * where the service sends none. The order of the tests in `decide` matters.
 */
#include "decide.h"

namespace pellara::drive {

SyncAction decide(const std::optional<QString>& known, const QString& cloud, const std::optional<QString>& local)
{
    if (!local)
        return SyncAction::download;
    if (!cloud.isEmpty() && *local == cloud)
        return SyncAction::upToDate;
    if (!known)
        return SyncAction::conflict;
    // From here the local content differs from the cloud's: agreed A, cloud B, local A is an
    // update; A, A, B keeps the edit; A, B, C is a conflict.
    if (*local == *known)
        return SyncAction::update;
    if (cloud == *known)
        return SyncAction::keepLocalEdit;
    return SyncAction::conflict;
}

bool cloudUnchanged(const SyncEntry& entry, const CloudFile& file)
{
    if (entry.fileId != file.id || entry.workspaceId != file.workspaceId)
        return false;
    if (!file.checksum.isEmpty())
        return file.checksum == entry.checksum;
    if (entry.cloudModified >= 0)
        return entry.cloudSize == file.size && entry.cloudModified == file.modified;
    return entry.size >= 0 && entry.size == file.size;
}

QString knownCloudSum(const SyncEntry* entry, const CloudFile& file)
{
    if (!file.checksum.isEmpty())
        return file.checksum;
    return entry && cloudUnchanged(*entry, file) ? entry->checksum : QString();
}

} // namespace pellara::drive
