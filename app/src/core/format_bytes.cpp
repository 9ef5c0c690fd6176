/*
 * Divides by 1024 while the value is at least 1024, stopping at TB, so 2048 TB still prints as
 * "2048.0 TB".
 */
#include "core/format_bytes.h"

namespace pellara {

QString formatBytes(qint64 bytes)
{
    static const char* const units[] = { "B", "KB", "MB", "GB", "TB" };
    double v = double(bytes);
    int i = 0;
    while (v >= 1024 && i < 4) {
        v /= 1024;
        ++i;
    }
    return QString::number(v, 'f', i == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(units[i]);
}

} // namespace pellara
