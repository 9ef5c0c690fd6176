#pragma once
// The session as the drive page sees it: the saved token and e-mail, signing in through the
// browser, cancelling that, and signing out. SsoAccount is the real one over SsoLogin.

#include "drive/sso_login.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace pellara::drive {

class DriveAccount {
public:
    virtual ~DriveAccount() = default;
    virtual QCoro::Task<std::optional<QString>> savedToken() = 0;
    virtual QCoro::Task<std::optional<QString>> savedEmail() = 0;
    // The new session token.
    virtual QCoro::Task<QString> login() = 0;
    // Ends a waiting login with "Login cancelado."; nothing when none waits.
    virtual void cancel() = 0;
    virtual QCoro::Task<> logout() = 0;
};

class SsoAccount : public DriveAccount {
public:
    explicit SsoAccount(QString accountsUrl)
        : _login(std::move(accountsUrl))
    {
    }
    QCoro::Task<std::optional<QString>> savedToken() override { return _login.savedToken(); }
    QCoro::Task<std::optional<QString>> savedEmail() override { return _login.savedEmail(); }
    QCoro::Task<QString> login() override { return _login.login(); }
    void cancel() override { _login.cancel(); }
    QCoro::Task<> logout() override { return _login.logout(); }

private:
    SsoLogin _login;
};

} // namespace pellara::drive
