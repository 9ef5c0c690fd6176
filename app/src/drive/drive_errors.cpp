/*
 * Builds the drive's exceptions from fixed or supplied Portuguese text and turns a caught failure
 * into one line for display. `textForm` tries the concrete types in turn with dynamic_cast, then
 * AppError, then plain what(); the exception_ptr overload rethrows its content to reach the object
 * and passes it to the first.
 */
#include "drive_errors.h"

namespace pellara::drive {

DriveUnauthorized::DriveUnauthorized()
    : AppError(QStringLiteral("Sessão expirada. Entre novamente."))
{
}

WorkspaceForbidden::WorkspaceForbidden()
    : AppError(QString())
{
}

FileSystemError::FileSystemError(QString message, QString path, QString osMessage)
    : AppError(std::move(message))
    , _path(std::move(path))
    , _osMessage(std::move(osMessage))
{
}

TimeoutError::TimeoutError()
    : AppError(QStringLiteral("o servidor demorou demais"))
{
}

HttpStatusError::HttpStatusError(int status, QString message)
    : AppError(std::move(message))
    , _status(status)
{
}

SyncCancelled::SyncCancelled()
    : AppError(QString())
{
}

QString textForm(const std::exception& error)
{
    // The bare sentence carries no class prefix. The sync searches its reports for this same
    // sentence to notice an expired session, so both texts must change together.
    if (dynamic_cast<const DriveUnauthorized*>(&error))
        return static_cast<const AppError&>(error).message();
    if (dynamic_cast<const WorkspaceForbidden*>(&error))
        return QStringLiteral("WorkspaceForbidden: sem acesso ao workspace");
    if (const auto* fs = dynamic_cast<const FileSystemError*>(&error)) {
        QString text = QStringLiteral("FileSystemError: ") + fs->message() + QStringLiteral(", caminho = '")
            + fs->path() + QLatin1Char('\'');
        // With a system text the line ends like "caminho = '/a/b' (Permission denied)"; without
        // one it stops at the closing quote.
        if (!fs->osMessage().isEmpty())
            text += QStringLiteral(" (") + fs->osMessage() + QLatin1Char(')');
        return text;
    }
    if (const auto* format = dynamic_cast<const FormatError*>(&error))
        return QStringLiteral("FormatError: ") + format->message();
    if (const auto* timeout = dynamic_cast<const TimeoutError*>(&error))
        return QStringLiteral("TimeoutError: ") + timeout->message();
    if (dynamic_cast<const SyncCancelled*>(&error))
        return QStringLiteral("SyncCancelled");
    // HttpStatusError and NetworkError have no branch of their own and land here. This test must
    // follow the others, since it matches every subclass too.
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        return QStringLiteral("Exception: ") + app->message();
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

QString textForm(const std::exception_ptr& error)
{
    try {
        // `error` must hold an exception: rethrowing a null pointer is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return textForm(e);
    } catch (...) {
        return QStringLiteral("Exception: erro desconhecido");
    }
}

} // namespace pellara::drive
