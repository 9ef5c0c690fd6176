#pragma once
// What the sync last agreed for each local file, one state per drive folder, kept in
// ".pellara/sync-state.json" (compact JSON, keys `workspaces`, `files`, `ai_excluded` in
// that order) beside ".pellara/ai-excluded.json" for outside readers.

#include "drive/sync/ordered_map.h"

#include <QString>

#include <optional>

namespace pellara::drive {

// One local path tied to one cloud item. Saved as [fileId, workspaceId, checksum, size,
// modified, cloudSize, cloudModified]; an entry of an older version has only the first five.
struct SyncEntry {
    QString fileId;
    QString workspaceId;
    QString checksum; // lower-case SHA-256 of the content both sides had
    qint64 size = -1; // the local file's when agreed; -1 unknown
    qint64 modified = -1; // ms since 1970 UTC, rounded down; -1 unknown
    // The cloud item's size and time of its last change (ms) when agreed, so that an item is
    // known unchanged also where the service gives no checksum; -1 unknown.
    qint64 cloudSize = -1;
    qint64 cloudModified = -1;

    bool operator==(const SyncEntry&) const = default;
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
    PathSet aiExcluded; // relative paths, in code-unit order

    // Never fails: a missing file is an empty state; a damaged one keeps what was read
    // before the damage, without any file entry.
    static SyncState load(const QString& root);
    // Adds what `bytes` hold, as load does with the file's content.
    void _read(const QByteArray& bytes);
    // The two ways `_read` reads: the file exactly as `stateJson` writes it (older entries
    // of five values included), in one quick pass that takes nothing unless all of it reads;
    // and any JSON at all, where each section counts as far as it is well formed.
    bool _readWritten(const QByteArray& bytes);
    void _readAny(const QByteArray& bytes);
    // Writes the state file whole beside itself, fsynced and renamed over, and
    // "ai-excluded.json" when its paths changed; nothing when nothing changed since the
    // state was loaded or last saved. Throws FileSystemError.
    void save();
    // Something changed since the state was loaded or last saved.
    bool changed() const;
    QString _file() const;
    // Writes `json` whole beside `file` and renames it over; with `durable`, fsyncs the
    // file and its folder on the way.
    static void _write(const QString& file, const std::string& json, bool durable = true);

    // The workspace's folder name, made (unique, safe) and added on first use.
    QString folderFor(const QString& workspaceId, const QString& label);

    std::string stateJson() const;

private:
    struct Revisions {
        std::uint64_t workspaces = 0, files = 0, excluded = 0;
        bool operator==(const Revisions&) const = default;
    };
    Revisions _revisions() const { return { workspaces.revision(), files.revision(), aiExcluded.revision() }; }
    std::optional<Revisions> _saved; // what is on disk; none until loaded or saved
};

} // namespace pellara::drive
