#pragma once
// Sign-in through the system browser: PKCE (S256 challenge, no method parameter), a loopback
// callback with `state` checked, the code exchanged for the session token, and the token and
// e-mail kept in the Secret Service. Reads of the stored values go through a process-wide
// cache shared by every instance.

#include "drive/callback_server.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pellara::drive {

inline const QString sessionTokenKey = QStringLiteral("pellara_session_token");
inline const QString sessionEmailKey = QStringLiteral("pellara_session_email");

class SsoLogin {
public:
    // Opens a URL outside the application; false on failure.
    using Opener = std::function<bool(const QUrl&)>;

    // `opener` defaults to the system layer's.
    explicit SsoLogin(QString accountsUrl, Opener opener = {});
    ~SsoLogin();

    const QString accountsUrl;
    const QString app = QStringLiteral("explorer");
    // How long login() waits for the browser.
    int timeLimitMs = 300 * 1000;
    // The token exchange ends after this long without any byte moving.
    static constexpr int tokenTransferLimitMs = 60000;

    // The session token; also stores token and e-mail.
    QCoro::Task<QString> login();
    // Ends a waiting login with "Login cancelado."; nothing when none waits.
    void cancel();
    // Forgets the session: the cache is emptied, both secrets deleted.
    QCoro::Task<> logout();
    QCoro::Task<std::optional<QString>> savedToken();
    QCoro::Task<std::optional<QString>> savedEmail();

    bool waiting() const { return server != nullptr; }

    QCoro::Task<std::optional<QString>> _read(QString key);
    // n secure random bytes, Base64url without "=".
    static QString _random(int n);
    // The S256 challenge of a verifier: Base64url of its SHA-256, without "=".
    static QString _challenge(const QString& verifier);
    // For tests: forget what the cache holds.
    static void _clearCache();

private:
    static QHash<QString, std::optional<QString>>& _cache();
    void _dropServer(CallbackServer* which);

    Opener _opener;
    std::unique_ptr<CallbackServer> server; // only while a login waits for the browser
    QNetworkAccessManager _http;
};

} // namespace pellara::drive
