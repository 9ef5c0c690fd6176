#include "service_request.h"

namespace pellara::drive {

QNetworkRequest serviceRequest(const QUrl& url, int transferLimitMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferLimitMs);
    return request;
}

} // namespace pellara::drive
