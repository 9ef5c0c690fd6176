#pragma once
// The three ways an environment-store operation fails. Screens show a format or argument
// error's message as it stands and a file error's description().

#include "core/app_error.h"

namespace pellara {

// The edit was refused before anything was written (bad name, multi-line value, stale line).
class EnvFormatError : public AppError {
public:
    using AppError::AppError;
};

// A start-up file name other than the four the store knows.
class EnvArgumentError : public AppError {
public:
    using AppError::AppError;
};

// Reading, backing up or writing a file failed; `systemMessage` is the system's reason.
class EnvFileError : public AppError {
public:
    EnvFileError(QString message, QString path, QString systemMessage);
    const QString& path() const { return _path; }
    const QString& systemMessage() const { return _systemMessage; }
    // message + " (" + systemMessage + ")"
    QString description() const;

    // The error for a failed system call with `error` as errno.
    static EnvFileError fromErrno(const QString& message, const QString& path, int error);

private:
    QString _path;
    QString _systemMessage;
};

} // namespace pellara
