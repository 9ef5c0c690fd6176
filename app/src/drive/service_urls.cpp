/*
 * Picks the base address of a service from the environment or the build setting, and checks scheme
 * and host once a path has been joined to it.
 */
#include "service_urls.h"

#include "core/app_error.h"

#include <QHostAddress>

namespace pellara::drive {

namespace {

QString fromEnvironment(const char* name, const char* builtIn)
{
    QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset.
    if (value.isEmpty())
        value = QString::fromUtf8(builtIn);
    // The paths joined later start with a slash, so a base ending in "//" loses both here and no
    // doubled slash results.
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

bool loopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString accountsUrl()
{
    return fromEnvironment("PELLARA_ACCOUNTS_URL", PELLARA_ACCOUNTS_URL_DEFAULT);
}

QString driveUrl()
{
    return fromEnvironment("PELLARA_DRIVE_URL", PELLARA_DRIVE_URL_DEFAULT);
}

QUrl serviceUrl(const QString& base, const QString& path)
{
    // StrictMode reports malformed input as invalid instead of repairing it.
    const QUrl url(base + path, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool secure = scheme == QLatin1String("https");
    const bool local = scheme == QLatin1String("http") && loopbackHost(url.host());
    if (!url.isValid() || url.host().isEmpty() || !(secure || local))
        throw AppError(QStringLiteral("Endereço do serviço recusado: ") + base);
    return url;
}

} // namespace pellara::drive
