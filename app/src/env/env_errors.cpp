/*
 * Builds file errors that keep the failed action and the system's reason apart until description()
 * joins them.
 */
#include "env/env_errors.h"

#include <cstring>

namespace pellara {

EnvFileError::EnvFileError(QString message, QString path, QString systemMessage)
    : AppError(std::move(message))
    , _path(std::move(path))
    , _systemMessage(std::move(systemMessage))
{
}

QString EnvFileError::description() const
{
    return message() + QStringLiteral(" (") + _systemMessage + QLatin1Char(')');
}

EnvFileError EnvFileError::fromErrno(const QString& message, const QString& path, int error)
{
    // strerror answers in the locale's encoding, hence the local 8-bit conversion.
    return EnvFileError(message, path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace pellara
