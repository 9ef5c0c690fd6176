#pragma once
// Installs a downloaded release over the running install on Linux. The install folder holds
// bin/Pellara_Explorer, bin/pellara_explorer_engine, lib/libApp.so, the version marker, the
// update settings (update_settings.h) and the manifest of its files (install_manifest.h). A
// release is a .tar.gz with an Ed25519 signature of its SHA-256 beside it (".sig"): it is
// verified while it is read, its members checked, unpacked into the download's private
// folder and checked again; a detached shell script then replaces the install's files once
// this process has ended.

#include "platform/update_settings.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellara {

// What the install folder holds, relative to it.
namespace install_layout {
inline const QString host = QStringLiteral("bin/Pellara_Explorer");
inline const QString engine = QStringLiteral("bin/pellara_explorer_engine");
inline const QString library = QStringLiteral("lib/libApp.so");
inline const QString marker = QStringLiteral("share/pellara-explorer/VERSION"); // the installed version
inline const QString releaseSite = QStringLiteral("share/pellara-explorer/release-site"); // its base URL
inline const QString updateKey = QStringLiteral("share/pellara-explorer/update-key.pem");
inline const QString siteRoots = QStringLiteral("share/pellara-explorer/release-site-ca.pem"); // optional
inline const QString manifest = QStringLiteral("share/pellara-explorer/manifest"); // the files installed
// Shipped only by a system package: the package manager owns the install and its updates.
inline const QString packagedBy = QStringLiteral("share/pellara-explorer/packaged-by");
} // namespace install_layout

// A release unpacked and checked, with the digest of its tree as it was unpacked and the
// version its marker holds.
struct StagedRelease {
    QString path;
    QByteArray treeDigest;
    QString version;
};

class Updater {
public:
    // The running executable, and the signing key (PEM) of its install folder's settings.
    Updater();
    Updater(QByteArray publicKeyPem, QString executable);

    // The install folder of the running executable, none when it runs from elsewhere (a build
    // tree, for instance) or from a system package's install.
    std::optional<QString> bundlePath() const;
    // The install folder's version marker, none without an install folder or marker text.
    std::optional<QString> appVersion() const;
    // Whether the running executable belongs to a system package (the packaged-by marker
    // beside its bin/): updates then come from the package manager, never from here.
    bool packageManaged() const;
    // The install folder's update settings (empty ones without an install folder).
    UpdateSettings settings() const;

    // Verifies `archive` against archive + ".sig", checks its members and unpacks it into
    // folder + "/Pellara Explorer". Runs off the calling thread.
    QFuture<StagedRelease> stage(const QString& archive, const QString& folder) const;

    // Stages `archive` beside it, which must hold `version` (the one offered), newer than the
    // running one; checks that its files can replace the install's, checks signature and tree
    // again, then starts the replacement script detached. The caller ends the application
    // once this succeeds; the script removes the archive's folder when it is done.
    QFuture<void> install(const QString& archive, const QString& version) const;

    // The fixed replacement script: positional arguments process id, fresh folder, target
    // folder, opener and (optionally) how many times to test for the process (default 120).
    // The fresh folder lies in the download's private folder, which prepareReplacement has
    // readied and the script removes at its end.
    static const QString& replacementScript();

    // A new private folder (0700) for a download under the system's temporary folder.
    static QString makeWorkFolder();
    // Off the calling thread, when running from an install folder: clearLeftoversIn the
    // system's temporary folder.
    QFuture<void> clearLeftovers() const;

    // Blocking parts, exposed for tests.
    static bool verifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKeyPem);
    // The SHA-256 of a file as lower-case hexadecimal (what a release's signature signs),
    // read in chunks; empty when it cannot be read.
    static QByteArray fileDigest(const QString& path);
    static StagedRelease stageNow(const QString& archive, const QString& folder, const QByteArray& publicKeyPem);
    static QByteArray treeDigest(const QString& root);
    // Removes the download folders that earlier runs left in `tempFolder` (an update cut
    // short), except one that a replacement script is still working in.
    static void clearLeftoversIn(const QString& tempFolder);
    // Checks that the staged release at `fresh` can replace the install at `target` and
    // writes, beside `fresh`, the list of the install's current files for the script, and
    // whether the install has its folder to itself (then it is swapped whole).
    static void prepareReplacement(const QString& fresh, const QString& target, const QString& version);

private:
    QByteArray _publicKey;
    QString _executable;
};

} // namespace pellara
