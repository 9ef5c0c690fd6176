/*
 * Turns the release feed's JSON into a Release, or into nothing when a field breaks a rule. The
 * checks run from the JSON shape through the field types to the version, address and digest, and
 * the first failure ends the parse.
 */
#include "update/release.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace pellara {

std::optional<Release> Release::parse(const QByteArray& text, const QString& siteHost)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    const QJsonValue version = obj.value(QLatin1String("version"));
    const QJsonValue url = obj.value(QLatin1String("url"));
    const QJsonValue sha = obj.value(QLatin1String("sha256"));
    const QJsonValue notes = obj.value(QLatin1String("notes"));
    if (!version.isString() || !url.isString() || !sha.isString())
        return std::nullopt;
    // An absent `notes` is undefined and becomes an empty string below; an explicit null or a
    // number is refused.
    if (!notes.isUndefined() && !notes.isString())
        return std::nullopt;

    static const QRegularExpression versionRule(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    static const QRegularExpression digestRule(QStringLiteral("^[0-9a-f]{64}$"));
    // The digest is lowered before digestRule sees it, since that rule accepts just a to f in
    // lower case.
    Release release { version.toString(), url.toString(), sha.toString().toLower(), notes.toString() };
    if (!versionRule.match(release.version).hasMatch())
        return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it. The separate test for an
    // empty host matters because an empty siteHost would otherwise match it.
    const QUrl parsed(release.url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || parsed.host().isEmpty()
        || parsed.host().compare(siteHost, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!digestRule.match(release.sha256).hasMatch())
        return std::nullopt;
    return release;
}

} // namespace pellara
