/*
 * Answers the two questions that come before any window: is there a text to print, and is there a
 * display to open on. Nothing is printed here; the text goes back to the caller. Environment
 * variables come through the caller's function, and the one thing looked up directly is the
 * fallback Wayland socket.
 */
#include "linux/command_line.h"

#include <QFileInfo>

namespace host {

std::optional<QString> commandLineAnswer(const QStringList& arguments, const QString& version)
{
    // Arguments are compared whole and in order: "--version --help" gives the version, while
    // "--help=x" matches nothing.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--version"))
            return QStringLiteral("Pellara Explorer %1\n").arg(version);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return QStringLiteral(
                "Uso: Pellara_Explorer [OPÇÃO] [PASTA|ARQUIVO]...\n"
                "Explorador de arquivos para desenvolvedores.\n"
                "\n"
                "Abre as pastas e os arquivos dados; se o Pellara Explorer já estiver aberto,\n"
                "eles vão para a janela dele.\n"
                "\n"
                "  -h, --help     mostra esta ajuda e sai\n"
                "      --version  mostra a versão e sai\n");
    }
    return std::nullopt;
}

bool displayAvailable(const std::function<QString(const char*)>& env)
{
    const bool x11 = !env("DISPLAY").isEmpty();
    // Qt's Wayland client falls back to the socket wayland-0 of the runtime folder.
    const QString runtime = env("XDG_RUNTIME_DIR");
    // The runtime folder must be non-empty, or the test would look for "/wayland-0" at the root.
    const bool wayland = !env("WAYLAND_DISPLAY").isEmpty()
        || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0")));
    const QString platforms = env("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        return x11 || wayland;
    // A list ("wayland;xcb") is tried in order; each name may carry options after ':'.
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb")) {
            if (x11)
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            // Without its display an entry is passed over, not fatal: "wayland;xcb" with just
            // DISPLAY set succeeds on xcb.
            if (wayland)
                return true;
        } else {
            return true;
        }
    }
    // Also the answer for a list of bare separators such as ";", which yields no entries.
    return false;
}

QString noDisplayMessage()
{
    return QStringLiteral("Pellara Explorer: não há tela para abrir a janela (DISPLAY e WAYLAND_DISPLAY "
                          "estão vazios). Abra-o numa sessão gráfica, ou use --help e --version.\n");
}

} // namespace host
