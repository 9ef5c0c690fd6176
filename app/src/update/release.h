#pragma once
// One published version of the application, read from the release feed, and the rule that
// says whether a version is newer than another.

#include <QByteArray>
#include <QList>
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

// A version's pieces read as decimal integers (a piece that is not a number counts 0).
QList<long long> parts(const QString& version);

// True when the first three pieces of `candidate` are greater than those of `current`
// (missing pieces count 0, later ones are ignored).
bool isNewer(const QString& candidate, const QString& current);

} // namespace pellara
