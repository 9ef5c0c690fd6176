#pragma once
// Whether anything, a dangling link included, is at a path: lstat, links not followed.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace pellara {

inline bool existsNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace pellara
