#pragma once
// The account's workspaces from the accounts service.

#include "drive/drive_records.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

namespace pellara::drive {

// GET /sso/workspaces within 15 seconds; "o SSO respondeu " + status for any status but 200
// (a redirect is not followed).
QCoro::Task<QList<DriveWorkspace>> fetchWorkspaces(QNetworkAccessManager& http, QString accountsUrl, QString token);

} // namespace pellara::drive
