#pragma once
// What the user types in a path field (the breadcrumb's, the remote browser's): the folder it
// names, and why a folder cannot be opened, in the user's words.

#include <QString>
#include <optional>

namespace pellara {

// The absolute, clean path that `typed` names: "~" and "~/x" start at `home`, a text that
// does not start with "/" (or "~/") at `current`; ".", "..", repeated and trailing slashes
// are resolved by the text alone (no link is read; ".." above "/" stays at "/"). Surrounding
// white space is dropped; none for an empty text. "~name" is a name like any other.
std::optional<QString> resolveTypedPath(const QString& typed, const QString& current, const QString& home);

// Why the local `path` cannot be shown as a folder ("A pasta “x” não existe.", "“x” é um
// arquivo, não uma pasta.", "Sem permissão para abrir a pasta “x”."), or none when it can.
// Reads the disk (links followed, as opening does): call it off the UI thread.
std::optional<QString> folderProblem(const QString& path);

} // namespace pellara
