/*
 * Holds the channel names App shares with the host; both ends must spell them the same, so a
 * change here has to be made there too.
 */
#pragma once
// Names of the host's method channels.

#include <QString>

namespace pellara::channels {

inline const QString files = QStringLiteral("tech.pellara.explorer/files");
inline const QString quicklook = QStringLiteral("tech.pellara.explorer/quicklook");
inline const QString keychain = QStringLiteral("tech.pellara.explorer/keychain");
inline const QString open = QStringLiteral("tech.pellara.explorer/open");
inline const QString app = QStringLiteral("tech.pellara.explorer/app");

} // namespace pellara::channels
