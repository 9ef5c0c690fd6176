#pragma once
// The head of a file read as text, for previews: one bounded read, binary content refused.

#include <QFuture>
#include <QString>
#include <optional>

namespace pellara {

struct TextSample {
    QString content; // the decoded head, without a leading byte-order mark
    bool truncated = false; // the file holds more bytes than were read

    bool operator==(const TextSample&) const = default;
};

// The most bytes a sample reads from the start of a file.
inline constexpr qsizetype sampleLimit = 524288;

// Reads the head of `path` off the UI thread. None when the path is not a regular file
// (links followed) or the bytes read hold a zero byte. A truncated sample ends before the
// last line feed it read, so no partial line shows. Text that is not valid UTF-8 is read as
// ISO-8859-1, one character per byte. A failure to open or read the file fails the future
// with an AppError naming the file and the system's reason.
QFuture<std::optional<TextSample>> readSample(const QString& path);

// The same work on the calling thread; throws AppError. For workers, tools and benchmarks.
std::optional<TextSample> readSampleNow(const QString& path);

} // namespace pellara
