/*
 * Builds the environment for terminal shells and works out what runs in front of them. The
 * terminal's master descriptor gives the foreground process group; comparing it with the shell's
 * pid tells a prompt from a running program, whose command line is then read from /proc and
 * shortened by programName. Nothing is kept between calls except constants and the result of the
 * locale check.
 */
#include "platform/terminal_process.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <clocale>
#include <locale.h>
#include <unistd.h>

namespace pellara {

namespace {

// Creating a locale object tests for the locale without changing the one the process uses.
bool localeInstalled(const char* name)
{
    locale_t l = ::newlocale(LC_ALL_MASK, name, locale_t(0));
    if (!l)
        return false;
    ::freelocale(l);
    return true;
}

// Empty when the file can't be opened, for instance because the process has ended since its id was
// read.
QByteArray readProc(qint64 pid, const char* file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 65536 bytes; a longer command line is cut there.
    return f.read(64 * 1024);
}

} // namespace

QMap<QString, QString> shellEnvironment()
{
    QMap<QString, QString> env;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString& key : process.keys())
        env.insert(key, process.value(key));
    // Replaces an inherited TERM, unlike COLORTERM and LANG below, which keep a value already set.
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (!env.contains(QStringLiteral("COLORTERM")))
        env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    if (!env.contains(QStringLiteral("LANG"))) {
        static const bool brazilian = localeInstalled("pt_BR.UTF-8");
        env.insert(QStringLiteral("LANG"), brazilian ? QStringLiteral("pt_BR.UTF-8") : QStringLiteral("C.UTF-8"));
    }
    return env;
}

QString changeDirectoryCommand(const QString& quotedFolder)
{
    return QStringLiteral(" cd -- ") + quotedFolder;
}

bool isShellAtPrompt(int masterFd, qint64 shellPid)
{
    if (masterFd < 0 || shellPid <= 0)
        return false;
    const pid_t group = ::tcgetpgrp(masterFd);
    // Job control gives a foreground command its own group, so the shell's group is in front only
    // while no such command runs. tcgetpgrp gives -1 on failure, which counts as not at the
    // prompt.
    return group > 0 && group == shellPid;
}

std::optional<QString> foregroundProgram(int masterFd, qint64 shellPid)
{
    if (masterFd < 0 || shellPid <= 0)
        return std::nullopt;
    const pid_t group = ::tcgetpgrp(masterFd);
    if (group <= 0 || group == shellPid)
        return std::nullopt;
    const QByteArray cmdline = readProc(group, "cmdline");
    QStringList words;
    // Arguments in cmdline end in NUL, so the split leaves an empty last piece; dropping empty
    // pieces also drops arguments that are empty.
    for (const QByteArray& w : cmdline.split('\0'))
        if (!w.isEmpty())
            words.append(QString::fromLocal8Bit(w));
    if (words.isEmpty()) {
        // A zombie or a kernel thread: the short name the kernel keeps.
        const QString comm = QString::fromLocal8Bit(readProc(group, "comm")).trimmed();
        if (comm.isEmpty())
            return std::nullopt;
        return comm;
    }
    return programName(words);
}

std::optional<QString> programName(const QString& commandLine)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Blank text splits into one empty word, which the list overload answers with none.
    return programName(commandLine.trimmed().split(space));
}

std::optional<QString> programName(const QStringList& words)
{
    if (words.isEmpty() || words.first().isEmpty())
        return std::nullopt;
    auto base = [](const QString& word) { return word.section(QLatin1Char('/'), -1); };
    QString p = base(words.first());
    static const QStringList interpreters { QStringLiteral("node"), QStringLiteral("python"), QStringLiteral("python3"),
        QStringLiteral("dart"), QStringLiteral("bun") };
    // "python3 /opt/serve.py" gives "serve.py" here and "serve" after the suffix is cut; "python3
    // -m http.server" stays "python3".
    if (interpreters.contains(p) && words.size() >= 2 && !words.at(1).startsWith(QLatin1Char('-')))
        p = base(words.at(1));
    static const QRegularExpression suffix(QStringLiteral("\\.(js|mjs|py|dart|snapshot)$"));
    // Cuts one suffix only: "tool.dart.snapshot" becomes "tool.dart".
    p.remove(suffix);
    return p;
}

} // namespace pellara
