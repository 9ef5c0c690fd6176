#pragma once
// The update settings an install folder carries in share/pellara-explorer/, written there by
// `cmake --install` from the build settings: the release site's address, the public key that
// signs releases and, optionally, the certificates that alone are trusted for the release
// site. Whoever may write the install folder may already replace the program itself, so
// reading them from there trusts nobody new; nothing outside the folder changes them.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

namespace pellara {

struct UpdateSettings {
    QUrl releasesUrl; // empty: no release site
    QByteArray publicKeyPem; // empty: every release is refused
    std::optional<QList<QSslCertificate>> siteRoots; // none: the system's roots

    // What `installFolder` holds. A roots file that holds no certificate leaves no site.
    static UpdateSettings read(const QString& installFolder);
};

} // namespace pellara
