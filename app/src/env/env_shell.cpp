/*
 * Maps a login shell's program path to one of the three supported kinds, names those kinds, and
 * quotes text for the syntax a file is written in.
 */
#include "env/env_shell.h"

#include "platform/shell_quote.h"
#include "platform/system_layer.h"

#include <QFileInfo>

namespace pellara {

LoginShell LoginShell::of(const QString& program)
{
    // Only the file name counts, so /bin/fish and /usr/local/bin/fish are the same kind.
    const QString name = QFileInfo(program).fileName();
    if (name == QLatin1String("zsh"))
        return { program, EnvShell::zsh };
    if (name == QLatin1String("fish"))
        return { program, EnvShell::fish };
    return { program, EnvShell::bash };
}

LoginShell LoginShell::forUser()
{
    return of(systemLayer().loginShell());
}

QString envShellName(EnvShell shell)
{
    switch (shell) {
    case EnvShell::bash:
        return QStringLiteral("bash");
    case EnvShell::zsh:
        return QStringLiteral("zsh");
    case EnvShell::fish:
        return QStringLiteral("fish");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString fishQuote(const QString& text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        // it's a\b becomes 'it\'s a\\b'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('\'');
}

QString envQuote(EnvSyntax syntax, const QString& text)
{
    return syntax == EnvSyntax::fish ? fishQuote(text) : singleQuote(text);
}

} // namespace pellara
