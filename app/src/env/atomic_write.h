#pragma once
// File primitives of the environment store: link resolution, the atomic rewrite of a file
// and private backup copies. Each throws EnvFileError with the system's reason.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace pellara {

// `path` with its symbolic links followed to the file they finally name (which need not
// exist). Relative link targets are taken from the link's folder; at most 40 links.
QString resolveLinks(const QString& path);

// Replaces the file at `path` with `bytes` without a moment in which it is partly written:
// a temporary file beside it (the given mode when `mode` is not -1, else the default for a
// new file), every byte written, fsync, rename over `path`, fsync of the folder. On failure
// the temporary file is removed and `path` is as it was.
void writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode);

// Throws unless the existing file at `path` could be opened for writing (a read-only file,
// an immutable one, a read-only mount): a rename would otherwise replace what the system
// refuses to let be written.
void checkWritable(const QString& path);

// Creates `folder` and its missing parents, each 0700. An existing folder is left as it is.
void makePrivateFolder(const QString& folder);

// Writes `bytes` to a new file `path` with mode 0600, synced; false when something already
// stands at `path` (it is never replaced).
bool writePrivateCopy(const QString& path, const QByteArray& bytes);

} // namespace pellara
