#pragma once
// The freedesktop Trash: which Trash an item goes to, and the move itself. A name inside the
// Trash is claimed by creating info/NAME.trashinfo exclusively; the item is then renamed into
// files/ without replacing anything (renameat2 with RENAME_NOREPLACE). Taken names are
// numbered "stem n ext": report.pdf, report 1.pdf, report 2.pdf.

#include <sys/types.h>

#include <string>
#include <utility>

namespace common {

// "report.pdf" → ("report", ".pdf"); ".profile" → ("", ".profile"); "build" → ("build", "").
std::pair<std::string, std::string> splitName(const std::string& name);
// The n-th candidate name: n = 0 the name itself, else stem + " " + n + extension.
std::string trashCandidate(const std::string& name, int n);
// `path` as a .trashinfo's Path= line holds it: unreserved characters and "/" as they are,
// every other byte percent-encoded.
std::string trashInfoPath(const std::string& path);

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is absolute, else `home` + "/.local/share/Trash".
std::string homeTrash(const std::string& home);

// A Trash folder (holding files/ and info/) and the path its record gives the item.
struct TrashPlace {
    std::string folder;
    std::string recordedPath;
};
// Where the item at the clean absolute path `absolute`, on device `device`, goes: `home`
// (the home Trash) when it is on the same file system and not inside it; else, on the
// item's own file system, $topdir/.Trash/$uid when an admin made $topdir/.Trash (sticky,
// not a link), otherwise $topdir/.Trash-$uid; those record the path relative to $topdir.
TrashPlace trashPlaceFor(const std::string& absolute, dev_t device, const std::string& home);

// Success (error 0) with the item's path inside files/, or the errno value with the step
// that failed ("mkdir", "open", "lstat", "write", "rename") and what it acted on.
struct TrashOutcome {
    int error = 0;
    std::string step;
    std::string subject;
    std::string trashed;
};
// Moves `name`, in the folder open as `dirFd`, into `place`; files/ and info/ (and missing
// parents) are created with mode 0700. `shown` is the item's path for the outcome's subject.
TrashOutcome moveToTrash(int dirFd, const std::string& name, const TrashPlace& place, const std::string& shown);

// The record of the item trashed at `trashedPath` (…/files/NAME → …/info/NAME.trashinfo);
// empty when the path does not lie directly in a files/ folder.
std::string trashInfoOf(const std::string& trashedPath);

} // namespace common
