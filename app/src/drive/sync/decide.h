#pragma once
// The decision for one file from three checksums: what was agreed, the cloud's, the local one.

#include <QString>

#include <optional>

namespace pellara::drive {

enum class SyncAction { upToDate, download, update, keepLocalEdit, conflict };

// The local hash when something other than a regular file is there.
inline const QString notAFile = QStringLiteral("not-a-file");

// `known`: the entry's checksum (none without an entry); `cloud`: possibly ""; `local`: none
// when nothing is there, notAFile for anything but a regular file.
SyncAction decide(const std::optional<QString>& known, const QString& cloud, const std::optional<QString>& local);

} // namespace pellara::drive
