#pragma once
// The install folder's manifest (install_layout::manifest): every file the install put in
// its prefix, one path relative to the prefix per line, itself among them. `cmake --install`
// writes it (cmake/install_manifest.cmake). The updater replaces exactly these files, so a
// prefix that other programs share (~/.local, /usr/local) keeps everything else.

#include <QString>
#include <QStringList>

namespace pellara {

// The manifest of the install at `root`, its entries checked: relative paths inside the
// prefix (no "", "." or ".." piece, no control character, none ending in ".novo" or
// ".anterior", the names the replacement uses beside each file), no entry twice, the
// manifest itself listed. Throws AppError when it is missing or breaks a rule.
QStringList readManifest(const QString& root);

// Throws AppError unless `root` holds exactly the files (and links) `manifest` lists.
void checkTreeIsManifest(const QString& root, const QStringList& manifest);

// The manifest of the install at `target`, before an update to `version`: readManifest,
// failing with a text that says how to update by hand (without it the files that are not
// the install's cannot be told apart from its own).
QStringList manifestToReplace(const QString& target, const QString& version);

// Whether the folder `root` holds nothing but the files `manifest` lists and the folders on
// their way (stops at the first other entry, so a large shared prefix costs little).
bool holdsOnlyManifest(const QString& root, const QStringList& manifest);

// Checks that the files `next` lists can replace those `current` lists in the install at
// `target` without touching anything that is not the install's: a path of `next` that
// `current` does not list must not exist yet, none of them may be a folder, and every
// folder that a rename or a new folder needs must be writable. Throws AppError with a text
// that says how to update by hand (`version`: the new release's) when one fails.
void checkReplaceable(
    const QString& target, const QStringList& current, const QStringList& next, const QString& version);

} // namespace pellara
