// libFuzzer target: whatever the feed holds, a parsed release keeps the feed's rules, and
// the version order never says both versions are newer than each other.
#include "update/release.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString host = QStringLiteral("pellara.tech");
    if (const auto release = pellara::Release::parse(text, host)) {
        static const QRegularExpression version(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
        static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
        const QUrl url(release->url);
        if (!version.match(release->version).hasMatch() || !digest.match(release->sha256).hasMatch()
            || url.scheme() != QLatin1String("https") || url.host() != host)
            std::abort();
    }
    const int cut = text.indexOf('\n');
    const QString a = QString::fromUtf8(cut < 0 ? text : text.left(cut));
    const QString b = QString::fromUtf8(cut < 0 ? QByteArray() : text.mid(cut + 1));
    if (pellara::isNewer(a, b) && pellara::isNewer(b, a))
        std::abort();
    if (pellara::isNewer(a, a))
        std::abort();
    return 0;
}
