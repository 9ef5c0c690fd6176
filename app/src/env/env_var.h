#pragma once
// One variable of a shell start-up file, as read: `export NAME=value` (bash, zsh), or
// `set -gx NAME value` and `fish_add_path folder…` (fish).

#include "env/env_shell.h"

#include <QList>
#include <QString>
#include <optional>

namespace pellara {

// The comment that switches a variable line off while keeping it in the file.
inline const QString envOffMarker = QStringLiteral("# pellara-off: ");

// How the line sets its variable.
enum class EnvForm {
    shExport, // export NAME=value
    fishSet, // set with --export among its options, NAME, the value (a fish list)
    fishAddPath, // fish_add_path folder…: PATH, the arguments as its value
};

struct EnvVar {
    QString file; // the start-up file, relative to the home folder (".zshrc", ".config/fish/config.fish")
    int line = 0; // index of the line in the file, from 0
    QString text; // the whole line as read
    QString name;
    // export: everything after the first "=", unchanged (quotes and comments included), or
    // only this variable's word when the line does more. fish: everything after the name.
    QString value;
    bool enabled = true; // false when the line carries the off-marker
    EnvForm form = EnvForm::shExport;
    // fish: the command and its options as they stand before the name ("set -gx ").
    QString prefix;
    // The line does more than set this one variable (export A=1 B=2): it is shown, never
    // rewritten.
    bool shared = false;

    // The plain value when it needs no shell to read: '...' without a quote inside,
    // "..." without ", $, ` or \ inside, or a bare word of [A-Za-z0-9_@%+=:,./-] (maybe empty).
    std::optional<QString> literal() const;
    // The name looks like it holds a credential (KEY, TOKEN, SECRET, PASS, SENHA,
    // CREDENTIAL, AUTH in any letter case).
    bool secret() const;
    bool isPath() const { return name == QLatin1String("PATH"); }
    // Safe to rewrite as one line: the line sets only this variable, no continuation
    // backslash at the end, and either a literal or balanced double and single quotes.
    bool editable() const;
    EnvSyntax syntax() const { return form == EnvForm::shExport ? EnvSyntax::sh : EnvSyntax::fish; }

    bool operator==(const EnvVar&) const = default;
};

// The line grammar: ^(\s*)(# pellara-off: )?export\s+([A-Za-z_][A-Za-z0-9_]*)=(.*)$ where "."
// matches anything but a line terminator, so a line ending in a carriage return is no
// variable. None for every other line.
// A line exporting more than one variable gives the first, marked shared.
std::optional<EnvVar> parseEnvLine(const QString& file, int index, const QString& text);

// Every variable a line sets in `syntax`: for sh the grammar above (each NAME=word of an
// export line that sets several, all marked shared); for fish
// ^(\s*)(# pellara-off: )?set((\s+-\S+)+)\s+NAME(\s+value)?$ with --export (or a short
// option cluster holding x) and no erase, query, names or show option, and
// ^(\s*)(# pellara-off: )?fish_add_path\s+value$.
QList<EnvVar> parseEnvLines(const QString& file, int index, const QString& text, EnvSyntax syntax);

// The line that sets `name` to `value` (written as given) in `form`, keeping `prefix` for
// fish, with the off-marker when not enabled.
QString envLine(EnvForm form, const QString& prefix, bool enabled, const QString& name, const QString& value);

// ^[A-Za-z_][A-Za-z0-9_]*$
bool validName(const QString& name);

} // namespace pellara
