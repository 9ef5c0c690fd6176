#pragma once
// How the app shows a file's content itself, decided from the file's name alone.

#include <QString>
#include <optional>

namespace pellara {

struct FileEntry;

enum class PreviewKind {
    text, // plain text lines
    csv, // a table of comma-, semicolon- or tab-separated text
    env, // an environment file: text lines with the values hidden until asked
    pdf, // pages drawn by the PDF renderer
};

// The kind for a file called `name`, or none when the app does not preview it (folders,
// unknown extensions, names without a dot outside the few well-known whole names).
// Matching is on the lower-cased name; only the part after the last "." counts as extension.
std::optional<PreviewKind> previewKindOf(const QString& name, bool isDir);

// The same for a listed entry: only its name and folder flag are read.
std::optional<PreviewKind> previewKindOf(const FileEntry& entry);

} // namespace pellara
