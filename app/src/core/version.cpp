/*
 * Compares dotted versions piece by piece as numbers, not as text.
 */
#include "core/version.h"

namespace pellara {

QList<long long> parts(const QString& version)
{
    QList<long long> out;
    for (const QString& piece : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const long long n = piece.toLongLong(&ok, 10);
        out.append(ok ? n : 0);
    }
    return out;
}

bool isNewer(const QString& candidate, const QString& current)
{
    const QList<long long> a = parts(candidate);
    const QList<long long> b = parts(current);
    // The first difference decides: "1.10.0" beats "1.9.3" because 10 > 9, while "1.2" and "1.2.0"
    // tie, giving false.
    for (int i = 0; i < 3; ++i) {
        const long long x = i < a.size() ? a[i] : 0;
        const long long y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace pellara
