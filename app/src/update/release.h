#pragma once
// One published version of the application, read from the release feed. The order of
// versions (isNewer) is core/version.h.

#include "core/version.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pellara {

struct Release {
    QString version; // major.minor.patch
    QString url; // the archive's HTTPS address on the release site
    QString sha256; // 64 lower-case hexadecimal digits
    QString notes; // "" when none

    // The feed's JSON object; none unless every field holds and `url` is HTTPS on `siteHost`.
    static std::optional<Release> parse(const QByteArray& text, const QString& siteHost);
};

} // namespace pellara
