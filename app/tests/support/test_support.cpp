#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace pellara::test {

QString binDir()
{
    const QByteArray env = qgetenv("PELLARA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(env);
}

void writeFile(const QString& path, const QByteArray& contents, std::optional<int> mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(contents);
    f.close();
    if (mode && ::chmod(QFile::encodeName(path).constData(), mode_t(*mode)) != 0)
        throw std::runtime_error("cannot change the mode of " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace pellara::test
