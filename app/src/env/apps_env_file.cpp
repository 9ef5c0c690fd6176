/*
 * Keeps one environment.d file of NAME="value" lines. Setting and removing a variable follow the
 * same path: read the lines, drop those that set the name, then write the rest back in one atomic
 * replacement. Lines for other names and comments pass through untouched. Nothing here locks the
 * file between reading and writing, so calls that change the same path must run one after another.
 */
#include "env/apps_env_file.h"

#include "env/atomic_write.h"
#include "env/env_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>

namespace pellara {

namespace {

const QString header = QStringLiteral("# Variáveis que o Pellara Explorer passa aos apps (Valer também para os apps).");

// The file's lines without the final empty one; empty when there is no file.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui ler ") + path, path, EACCES);
    // "A=1\nB=2\n" splits into three parts, the last one empty; dropping it keeps rewrites from
    // adding a blank line each time. An empty file gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The "=" belongs to the match, so FOO does not match "FOOBAR=1". An indented or commented line
// does not match either.
bool setsName(const QString& line, const QString& name)
{
    return line.startsWith(name + QLatin1Char('='));
}

// Puts back the final newline that readLines dropped. The mode -1 asks for the default mode of a
// new file.
void writeLines(const QString& path, const QStringList& lines)
{
    writeAtomically(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), static_cast<mode_t>(-1));
}

} // namespace

QString appsEnvFilePath(const QString& home)
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // An unset variable reads as empty and so fails this test just as a relative path does.
    if (!config.startsWith(QLatin1Char('/')))
        config = home + QStringLiteral("/.config");
    return config + QStringLiteral("/environment.d/60-pellara-explorer.conf");
}

QString environmentDValue(const QString& value)
{
    // For example, a$b"c becomes "a$$b\"c", outer quotes included.
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('$'))
            out += QLatin1Char('$');
        out += c;
    }
    return out + QLatin1Char('"');
}

void setAppsVariable(const QString& path, const QString& name, const QString& value)
{
    QStringList lines = readLines(path);
    // Drops every earlier line for the name, so duplicates collapse into one; the new line goes to
    // the end, not to the old place.
    lines.removeIf([&](const QString& line) { return setsName(line, name); });
    if (lines.isEmpty())
        lines.append(header);
    lines.append(name + QLatin1Char('=') + environmentDValue(value));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw EnvFileError::fromErrno(QStringLiteral("Não consegui criar a pasta ") + folder, folder, errno);
    writeLines(path, lines);
}

bool removeAppsVariable(const QString& path, const QString& name)
{
    QStringList lines = readLines(path);
    if (lines.removeIf([&](const QString& line) { return setsName(line, name); }) == 0)
        return false;
    // With just our own header left, the file is deleted; any other line, even a comment, keeps
    // it. ENOENT passes because a file already gone is the wanted result.
    if (lines.isEmpty() || lines == QStringList { header }) {
        if (std::remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            throw EnvFileError::fromErrno(QStringLiteral("Não consegui apagar ") + path, path, errno);
        return true;
    }
    writeLines(path, lines);
    return true;
}

} // namespace pellara
