#pragma once
// Requests to the accounts and drive services. None follows a redirect (the session token
// would travel with it to wherever it points, plain HTTP included), and each is aborted after
// a stretch without any byte moving (Qt's transfer timeout).

#include <QNetworkRequest>

namespace pellara::drive {

QNetworkRequest serviceRequest(const QUrl& url, int transferLimitMs);

} // namespace pellara::drive
