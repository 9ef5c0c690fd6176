/*
 * Turns an exception into report text by testing the known error types first and falling back to
 * the general text form.
 */
#include "describe_error.h"

#include "drive/drive_errors.h"

namespace pellara::drive {

QString describeError(const std::exception& error)
{
    if (const auto* fs = dynamic_cast<const FileSystemError*>(&error)) {
        if (fs->osMessage().isEmpty())
            return fs->message();
        return fs->message() + QStringLiteral(" (") + fs->osMessage() + QLatin1Char(')');
    }
    if (const auto* format = dynamic_cast<const FormatError*>(&error))
        return format->message();
    if (dynamic_cast<const TimeoutError*>(&error))
        return QStringLiteral("o servidor demorou demais");
    QString text = textForm(error);
    const qsizetype prefix = text.indexOf(QLatin1String("Exception: "));
    // "Exception: disk full" becomes "disk full": the prefix is 11 characters with its space, and
    // is cut wherever it first occurs.
    if (prefix >= 0)
        text.remove(prefix, 11);
    return text;
}

QString describeError(const std::exception_ptr& error)
{
    // Rethrowing recovers the concrete type for the other overload. `error` must hold an
    // exception, as rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

} // namespace pellara::drive
