#pragma once
// Qt Network's failures in the user's words: Qt's own texts (QNetworkReply::errorString) are
// English and never reach a screen.

#include <QNetworkReply>
#include <QString>

namespace pellara {

// A short Portuguese phrase for `error`, to follow a sentence's subject ("conexão recusada").
QString networkErrorText(QNetworkReply::NetworkError error);

} // namespace pellara
