/*
 * Reads the update settings from files in the install folder; a file that is missing or unreadable
 * yields an empty value instead of an error.
 */
#include "platform/update_settings.h"

#include "platform/updater.h"

#include <QFile>

namespace pellara {

namespace {

std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

UpdateSettings UpdateSettings::read(const QString& installFolder)
{
    const QString base = installFolder + QLatin1Char('/');
    UpdateSettings settings;
    settings.releasesUrl
        = QUrl(QString::fromUtf8(contentsOf(base + install_layout::releaseSite).value_or(QByteArray()).trimmed()),
            QUrl::StrictMode);
    settings.publicKeyPem = contentsOf(base + install_layout::updateKey).value_or(QByteArray()).trimmed();
    if (QFile::exists(base + install_layout::siteRoots)) {
        const QList<QSslCertificate> roots
            = QSslCertificate::fromData(contentsOf(base + install_layout::siteRoots).value_or(QByteArray()), QSsl::Pem);
        // A roots file that exists but yields no certificate clears the address, whereas a missing
        // one leaves the address as read and siteRoots untouched.
        if (roots.isEmpty())
            settings.releasesUrl.clear();
        settings.siteRoots = roots;
    }
    return settings;
}

} // namespace pellara
