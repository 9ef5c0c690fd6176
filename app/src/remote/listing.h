#pragma once
// The shell scripts sent to "sh -s" (here or on a server) to list, measure and size
// folders, and the parsers of what they print. Folders travel inside the script as one
// single-quoted word; scripts never reach a command line.

#include "remote/entry.h"

#include <QString>
#include <optional>
#include <utility>

namespace pellara {

// Records "t size mtime name\0" for every item of `dir` (t is d for a real folder, f for
// anything else); exits with 3 when the folder cannot be entered. An empty `dir` lists the
// login folder ($HOME), whose path comes first as "pwd /path\0".
QString listScript(const QString& dir);

// The folder of a listScript "pwd" record (an absolute path), or none for any other record.
std::optional<QString> parseFolderRecord(const QString& record);

// Records "t KiB 0 name\0", one as du finishes each item of `dir`.
QString sizeScript(const QString& dir);

// "disk total used free" for "/" and, where /proc/meminfo exists, "ram total used free",
// all in KiB.
QString statsScript();

// statsScript() measuring the file system of `home` instead of "/" (this computer's card).
QString localStatsScript(const QString& home);

// One record of listScript (unit 1) or sizeScript (unit 1024), or none when it does not
// match "t size time name", a number is out of range, or the name holds "/" or is "." or
// "..", so a hostile listing cannot steer later paths.
std::optional<Entry> parseEntry(const QString& record, qint64 unit = 1);

// Total, used and free bytes of a statsScript figure.
struct SpaceFigure {
    qint64 total = 0;
    qint64 used = 0;
    qint64 free = 0;
    bool operator==(const SpaceFigure&) const = default;
};

struct Stats {
    std::optional<SpaceFigure> disk;
    std::optional<SpaceFigure> ram;
    bool operator==(const Stats&) const = default;
};

// The "disk" and "ram" lines of statsScript's output; each none when absent.
Stats parseStats(const QString& text);

// The text before the last "/" unless that is the first character; "/" otherwise.
QString parentOf(const QString& path);

} // namespace pellara
