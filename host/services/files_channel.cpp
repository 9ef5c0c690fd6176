/*
 * Turns method calls from App into file operations and their outcomes into replies. Arguments are
 * checked on the calling thread, where a missing one or an unknown method is answered at once. A
 * valid call becomes a `work` closure that a pool thread runs, so a long copy does not hold up the
 * caller. Calls may overlap and finish in another order than they came.
 */
#include "services/files_channel.h"

#include "core/app_error.h"
#include "services/file_ops.h"

#include <QThreadPool>
#include <QVariantMap>

namespace host {

using pellara::MethodReply;
using pellara::MethodResult;

namespace {

const QString fileOpCode = QStringLiteral("file_op");

// A text argument of the map; anything else counts as absent.
QString text(const QVariantMap& arguments, const char* key)
{
    const QVariant value = arguments.value(QString::fromLatin1(key));
    // Without the type check, toString() would turn a number such as 5 into the path “5”.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

pellara::MethodHandler filesHandler(QThreadPool* pool)
{
    QThreadPool* workers = pool ? pool : QThreadPool::globalInstance();
    // The handler keeps only a bare pointer to the pool, so a pool passed in must outlive it.
    return [workers](const QString& method, const QVariant& args, MethodReply reply) {
        const QVariantMap arguments = args.typeId() == QMetaType::QVariantMap ? args.toMap() : QVariantMap();
        std::function<QVariant()> work;
        if (method == QLatin1String("trash")) {
            const QString path = text(arguments, "path");
            if (path.isEmpty())
                return reply(MethodResult::error(fileOpCode, QStringLiteral("Falta o argumento path.")));
            work = [path] { return QVariant(trashItem(path)); };
        } else if (method == QLatin1String("erase")) {
            const QString path = text(arguments, "path");
            if (path.isEmpty())
                return reply(MethodResult::error(fileOpCode, QStringLiteral("Falta o argumento path.")));
            // eraseItem returns nothing; the comma operator runs it and then yields a null
            // QVariant as the success value.
            work = [path] { return eraseItem(path), QVariant(); };
        } else if (method == QLatin1String("move") || method == QLatin1String("copy")
            || method == QLatin1String("untrash")) {
            const QString from = text(arguments, "from");
            const QString to = text(arguments, "to");
            if (from.isEmpty() || to.isEmpty())
                return reply(MethodResult::error(fileOpCode, QStringLiteral("Faltam os argumentos from e to.")));
            if (method == QLatin1String("move"))
                work = [from, to] { return moveItem(from, to), QVariant(); };
            else if (method == QLatin1String("copy"))
                work = [from, to] { return copyItem(from, to), QVariant(); };
            else
                work = [from, to] { return untrashItem(from, to), QVariant(); };
        } else {
            return reply(MethodResult::notImplemented());
        }
        // `work` and `reply` are copied into the task because the handler returns before it runs.
        // An exception that left the task would end the process, so failures become error replies
        // here.
        workers->start([work, reply] {
            try {
                reply(MethodResult::success(work()));
            } catch (const pellara::AppError& e) {
                reply(MethodResult::error(fileOpCode, e.message()));
            } catch (const std::exception& e) {
                reply(MethodResult::error(fileOpCode, QString::fromUtf8(e.what())));
            }
        });
    };
}

} // namespace host
