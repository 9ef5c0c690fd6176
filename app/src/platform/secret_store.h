#pragma once
// The keychain service under which App stores its secrets and the host reads them.

#include <QString>

namespace pellara {

inline const QString secretServiceName = QStringLiteral("tech.pellara.explorer");

} // namespace pellara
