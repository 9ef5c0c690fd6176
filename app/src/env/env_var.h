#pragma once
// One `export NAME=value` line of a zsh start-up file, as read.

#include <QString>
#include <optional>

namespace pellara {

// The comment that switches a variable line off while keeping it in the file.
inline const QString envOffMarker = QStringLiteral("# pellara-off: ");

struct EnvVar {
    QString file; // ".zshenv", ".zprofile", ".zshrc" or ".zlogin"
    int line = 0; // index of the line in the file, from 0
    QString text; // the whole line as read
    QString name;
    QString value; // everything after the first "=", unchanged (quotes and comments included)
    bool enabled = true; // false when the line carries the off-marker

    // The plain value when it needs no shell to read: '...' without a quote inside,
    // "..." without ", $, ` or \ inside, or a bare word of [A-Za-z0-9_@%+=:,./-] (maybe empty).
    std::optional<QString> literal() const;
    // The name looks like it holds a credential (KEY, TOKEN, SECRET, PASS, SENHA,
    // CREDENTIAL, AUTH in any letter case).
    bool secret() const;
    bool isPath() const { return name == QLatin1String("PATH"); }
    // Safe to rewrite as one line: no continuation backslash at the end, and either a
    // literal or balanced double and single quotes.
    bool editable() const;

    bool operator==(const EnvVar&) const = default;
};

// The line grammar: ^(\s*)(# pellara-off: )?export\s+([A-Za-z_][A-Za-z0-9_]*)=(.*)$ where "."
// matches anything but a line terminator, so a line ending in a carriage return is no
// variable. None for every other line.
std::optional<EnvVar> parseEnvLine(const QString& file, int index, const QString& text);

// ^[A-Za-z_][A-Za-z0-9_]*$
bool validName(const QString& name);

} // namespace pellara
