#pragma once
// The variable dialog's rules without its window: where it starts for a new or an existing
// variable, and what saving yields (the value single-quoted unless it is raw shell text).

#include "env/env_var.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace pellara {

// What the dialog closes with: the file, the name and the value exactly as it will stand in
// the file.
struct EnvDialogResult {
    QString file;
    QString name;
    QString raw;
    bool operator==(const EnvDialogResult&) const = default;
};

struct EnvDialogStart {
    QString title;
    QString name;
    QString value;
    QString file; // the variable's own file, or ".zprofile" for a new one
    bool raw = false; // editing a value that has no literal
    bool hide = false; // a secret name
};

using EnvDialogFiles = QList<std::pair<QString, QString>>;

// The zsh start-up files a new variable may go to, with their labels, ".zprofile" first.
const EnvDialogFiles& envDialogFiles();

// A new variable starts on the first of `files` (envDialogFiles() when empty).
EnvDialogStart envDialogStart(const std::optional<EnvVar>& current, const EnvDialogFiles& files = {});
// The result, or the error text shown under the name field. A plain value is quoted for the
// target file's shell (singleQuote, fishQuote for fish files).
std::variant<QString, EnvDialogResult> envDialogSave(const std::optional<EnvVar>& current, const QString& file,
    const QString& nameField, const QString& valueField, bool raw);

} // namespace pellara
