#pragma once
// The count drawn on a tool button's badge: nothing below 1, "9+" above 9.

#include <QString>

namespace pellara {

inline QString badgeText(int count)
{
    if (count < 1)
        return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

} // namespace pellara
