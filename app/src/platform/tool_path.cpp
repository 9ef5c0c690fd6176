/*
 * Resolves a tool name in a fixed order, PATH first, then the caller's fallback, then a built-in
 * table, and always returns something to run.
 */
#include "platform/tool_path.h"

#include <QStandardPaths>

namespace pellara {

namespace {

QString knownLocation(const QString& name)
{
    struct Known {
        const char* name;
        const char* path;
    };
    // Consulted only after PATH and the fallback; the entries are returned without looking whether
    // the file exists.
    static constexpr Known known[] = {
        { "ssh", "/usr/bin/ssh" },
        { "ssh-keygen", "/usr/bin/ssh-keygen" },
        { "ssh-copy-id", "/usr/bin/ssh-copy-id" },
        { "tar", "/usr/bin/tar" },
        { "sh", "/bin/sh" },
        { "du", "/usr/bin/du" },
        { "df", "/usr/bin/df" },
        { "ps", "/usr/bin/ps" },
        { "chmod", "/usr/bin/chmod" },
    };
    for (const Known& k : known) {
        if (name == QLatin1String(k.name))
            return QString::fromLatin1(k.path);
    }
    return {};
}

} // namespace

QString toolPath(const QString& name, const QString& fallback)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    // Returned unchecked, and ahead of the table even for a tool listed there.
    if (!fallback.isEmpty())
        return fallback;
    const QString known = knownLocation(name);
    return known.isEmpty() ? name : known;
}

} // namespace pellara
