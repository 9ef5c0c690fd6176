#pragma once
// What the sync last agreed for each local file, one state per drive folder, kept in
// ".pellara/sync-state.json" (compact JSON, keys `workspaces`, `files`, `ai_excluded` in
// that order) beside ".pellara/ai-excluded.json" for outside readers.

#include "drive/sync/ordered_map.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <set>

namespace pellara::drive {

struct SyncEntry {
    QString fileId;
    QString workspaceId;
    QString checksum; // lower-case SHA-256 both sides had
    qint64 size = -1; // the local file's when agreed; -1 unknown
    qint64 modified = -1; // ms since 1970 UTC, rounded down; -1 unknown

    bool operator==(const SyncEntry&) const = default;
    // [fileId, workspaceId, checksum, size, modified]
    nlohmann::ordered_json toJson() const;
    // Three texts then two integers, else std::invalid_argument.
    static SyncEntry fromJson(const nlohmann::ordered_json& list);
};

class SyncState {
public:
    explicit SyncState(QString root)
        : root(std::move(root))
    {
    }

    QString root;
    OrderedMap<QString> workspaces; // workspace id → folder name under root
    OrderedMap<SyncEntry> files; // relative path → entry
    std::set<QString> aiExcluded; // relative paths, in code-unit order

    // Never fails: a missing file is an empty state; a damaged one keeps what was read
    // before the damage, without any file entry.
    static SyncState load(const QString& root);
    // Adds what `bytes` hold, as load does with the file's content.
    void _read(const QByteArray& bytes);
    // Both files, each written whole beside itself, fsynced and renamed over. Throws
    // FileSystemError.
    void save() const;
    QString _file() const;
    static void _write(const QString& file, const std::string& json);

    // The workspace's folder name, made (unique, safe) and added on first use.
    QString folderFor(const QString& workspaceId, const QString& label);

    std::string stateJson() const;
};

} // namespace pellara::drive
