#pragma once
// Base URLs of the accounts and drive services: build settings, overridable for local trials
// by PELLARA_ACCOUNTS_URL and PELLARA_DRIVE_URL. Plain http:// is refused except to loopback.

#include <QString>
#include <QUrl>

namespace pellara::drive {

QString accountsUrl();
QString driveUrl();

// `base` + `path` as a URL; fails with an AppError for a URL that is not https (or http to a
// loopback address).
QUrl serviceUrl(const QString& base, const QString& path);

} // namespace pellara::drive
