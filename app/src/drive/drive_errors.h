#pragma once
// The drive's failures. Each is an AppError whose message is the Portuguese text; `textForm`
// is how a failure reads where the drive shows it unchanged (a plain error reads
// "Exception: " + its message).

#include "core/app_error.h"

#include <exception>

namespace pellara::drive {

// HTTP 401: the session is no longer valid; whoever sees it drops the session.
class DriveUnauthorized : public AppError {
public:
    DriveUnauthorized();
};

// HTTP 403: no access to the workspace. No text of its own.
class WorkspaceForbidden : public AppError {
public:
    WorkspaceForbidden();
};

// A local file operation failed: the message, the path it concerns and the system's text.
class FileSystemError : public AppError {
public:
    FileSystemError(QString message, QString path, QString osMessage = {});
    const QString& path() const { return _path; }
    const QString& osMessage() const { return _osMessage; }

private:
    QString _path;
    QString _osMessage;
};

// Data that is not what it must be (a download that does not match, a record that does not read).
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// A wait on the service ran out.
class TimeoutError : public AppError {
public:
    TimeoutError();
};

// A status the caller does not expect, with its number (reads as a plain error).
class HttpStatusError : public AppError {
public:
    HttpStatusError(int status, QString message);
    int status() const { return _status; }

private:
    int _status;
};

// The connection failed or broke before the answer was whole (reads as a plain error).
class NetworkError : public AppError {
public:
    using AppError::AppError;
};

// A sync run was told to stop. No text.
class SyncCancelled : public AppError {
public:
    SyncCancelled();
};

// The failure's text form: "Exception: " + message for a plain error, the text of
// DriveUnauthorized, a one-line description for the others.
QString textForm(const std::exception& error);
QString textForm(const std::exception_ptr& error);

} // namespace pellara::drive
