#pragma once
// The decision for one file from three checksums: what was agreed, the cloud's, the local one;
// and what is known of a cloud item's content where the service gives no checksum.

#include "drive/sync/reports.h"
#include "drive/sync/sync_state.h"

#include <QString>

#include <optional>

namespace pellara::drive {

enum class SyncAction { upToDate, download, update, keepLocalEdit, conflict };

// The local hash when something other than a regular file is there.
inline const QString notAFile = QStringLiteral("not-a-file");

// `known`: the entry's checksum (none without an entry); `cloud`: possibly ""; `local`: none
// when nothing is there, notAFile for anything but a regular file.
SyncAction decide(const std::optional<QString>& known, const QString& cloud, const std::optional<QString>& local);

// The entry's cloud item is unchanged since it was agreed: the same item with the agreed
// checksum, or, without a checksum, the agreed size and time of change (an entry saved before
// those were kept: the agreed size).
bool cloudUnchanged(const SyncEntry& entry, const CloudFile& file);
// The cloud file's content as far as it is known: its checksum, else the entry's checksum
// when its item is unchanged since, else "".
QString knownCloudSum(const SyncEntry* entry, const CloudFile& file);

} // namespace pellara::drive
