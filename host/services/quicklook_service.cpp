/*
 * Dispatches the Quick Look calls by method name. "preview" and "icon" are answered on the calling
 * thread, while "thumbnail" goes to the service's own pool and is answered from there. Loosely
 * typed arguments pass through small converters that fall back to an empty list or zero instead of
 * failing.
 */
#include "services/quicklook_service.h"

#include "services/file_icons.h"
#include "services/thumbnails.h"

#include <QThread>
#include <QVariantMap>
#include <algorithm>
#include <climits>

namespace host {

using pellara::MethodReply;
using pellara::MethodResult;

namespace {

QStringList textList(const QVariant& value)
{
    QStringList out;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return out;
    // Items that are not text are dropped, so "a", 3, "b" becomes "a", "b" and later entries move
    // up.
    for (const QVariant& item : value.toList()) {
        if (item.typeId() == QMetaType::QString)
            out << item.toString();
    }
    return out;
}

int integer(const QVariant& value)
{
    // Values beyond int are clamped, so 5000000000 becomes 2147483647; other types, doubles
    // included, give 0.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return int(std::clamp<qint64>(value.toLongLong(), INT_MIN, INT_MAX));
    return 0;
}

QVariant bytesOrNull(const QByteArray& bytes)
{
    // Null tells the caller that there is no picture, so an empty byte array is not sent.
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}

} // namespace

QuickLookService::QuickLookService(Preview preview)
    : _preview(std::move(preview))
{
    // Half the cores leave room for other work: 8 give 4 threads, and a single core, where the
    // division gives 0, still gets one.
    _thumbnails.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

QuickLookService::~QuickLookService()
{
    _thumbnails.waitForDone();
}

pellara::MethodHandler QuickLookService::handler()
{
    return [this](const QString& method, const QVariant& args, MethodReply reply) {
        const QVariantMap arguments = args.typeId() == QMetaType::QVariantMap ? args.toMap() : QVariantMap();
        if (method == QLatin1String("preview")) {
            const QStringList paths = textList(arguments.value(QStringLiteral("paths")));
            // With no paths or no preview function the answer is false and nothing is called.
            const bool shown
                = !paths.isEmpty() && _preview && _preview(paths, integer(arguments.value(QStringLiteral("index"))));
            return reply(MethodResult::success(shown));
        }
        if (method == QLatin1String("airdrop"))
            return reply(MethodResult::error(
                QStringLiteral("airdrop"), QStringLiteral("O AirDrop não está disponível para esses itens.")));
        if (method == QLatin1String("icon")) {
            const QVariant path = arguments.value(QStringLiteral("path"));
            // A path that is missing or not text is answered with null rather than an error.
            if (path.typeId() != QMetaType::QString)
                return reply(MethodResult::success());
            return reply(MethodResult::success(bytesOrNull(fileIconPng(path.toString()))));
        }
        if (method == QLatin1String("thumbnail")) {
            const QVariant path = arguments.value(QStringLiteral("path"));
            if (path.typeId() != QMetaType::QString)
                return reply(MethodResult::success());
            const QString file = path.toString();
            // The job holds copies of the path and the reply, so it needs nothing from this call
            // once the handler has returned.
            _thumbnails.start([file, reply] { reply(MethodResult::success(bytesOrNull(thumbnailPng(file)))); });
            return;
        }
        reply(MethodResult::notImplemented());
    };
}

} // namespace host
