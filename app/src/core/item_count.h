#pragma once
// A count of items as the interface writes it: "1 item", "0 itens", "2 itens".

#include <QString>

namespace pellara {

inline QString itemCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 itens").arg(count);
}

} // namespace pellara
