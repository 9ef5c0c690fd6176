#pragma once
// What is in the user's freedesktop Trash folders, and the ways out of them: restore to the
// original path, permanent removal, emptying. Each Trash folder holds files/NAME, its record
// info/NAME.trashinfo ("[Trash Info]", a percent-encoded Path=, DeletionDate=) and the cache
// directorysizes ("SIZE MTIME NAME" per trashed folder, MTIME being its record's), which is
// kept true: entries of folders that left are dropped, missing or stale ones are measured
// again. Nothing here follows a link inside a Trash folder. Plain blocking calls: run them
// off any thread that must stay responsive.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A Trash folder and the folder its records' relative paths start from.
struct TrashFolder {
    std::string folder;
    std::string top;
    bool operator==(const TrashFolder&) const = default;
};

// The user's Trash folders that exist: `homeTrash` (relative records starting at its
// parent), then for each volume top $top/.Trash/$uid (only when $top/.Trash is a sticky
// folder and not a link, and $uid a folder of the user's, not a link) and $top/.Trash-$uid
// (a folder of the user's, not a link). Each folder once.
std::vector<TrashFolder> trashFolders(const std::string& homeTrash, const std::vector<std::string>& volumeTops, uid_t uid);

// A .trashinfo's fields: the original path (decoded bytes, as recorded: absolute or
// relative) and the deletion date as written.
struct TrashInfo {
    std::string path;
    std::string deletionDate;
};
// None when the text has no [Trash Info] group, no Path= in it, or a malformed escape.
std::optional<TrashInfo> parseTrashInfo(std::string_view text);
// "%41b%2Fc" → "Ab/c"; none on a "%" not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text);

enum class TrashedKind { file, folder, link, other };

// One item of a Trash folder.
struct TrashedEntry {
    std::string name; // under files/
    std::string originalPath; // absolute and clean
    std::string deletionDate; // as recorded, local time
    TrashedKind kind = TrashedKind::file;
    // A file's (or a link's own) length; for a folder the disk space it uses, as in
    // directorysizes.
    std::uint64_t size = 0;
};

// The items of `trash` in no particular order; a record without its item, or one that
// cannot be read, is left out. `error` is set (and nothing listed) when info/ or files/
// cannot be opened; a Trash folder without them is empty.
struct TrashListing {
    std::vector<TrashedEntry> entries;
    int error = 0;
};
TrashListing listTrash(const TrashFolder& trash);

// Success (error 0) with the path the item now has, or the errno value with the step that
// failed ("read", "mkdir", "rename", "copy", "remove") and the path it acted on.
struct TrashResult {
    int error = 0;
    std::string step;
    std::string subject;
    std::string path;
};

// The n-th name tried when `name` is taken in a folder (n ≥ 2): "stem n ext", where a
// folder's stem is its whole name and a file's extension starts at its last "." unless that
// is its first character. "foto.jpg" → "foto 2.jpg", "fotos.2024" (folder) → "fotos.2024 2".
std::string numberedName(const std::string& name, bool isFolder, int n);

// Puts files/`name` back where its record says, under the first free name of
// numberedName's series, re-creating the missing folders on the way; never replaces an
// item (renameat2 RENAME_NOREPLACE; across file systems an exclusive copy, then the item
// is removed from the Trash). Then its record and cache entry go.
TrashResult restoreTrashed(const TrashFolder& trash, const std::string& name);
// Removes files/`name` for good (links not followed), then its record and cache entry.
TrashResult eraseTrashed(const TrashFolder& trash, const std::string& name);
// Removes everything in files/ and info/ and the cache; goes on after a failure and
// reports the first.
TrashResult emptyTrash(const TrashFolder& trash);

} // namespace common
