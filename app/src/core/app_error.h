#pragma once
// The one error type of App: its message is already the Portuguese text shown to the user.

#include <QString>
#include <exception>
#include <string>

namespace pellara {

class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : _message(std::move(message))
        , _utf8(_message.toStdString())
    {
    }
    const QString& message() const { return _message; }
    const char* what() const noexcept override { return _utf8.c_str(); }

private:
    QString _message;
    std::string _utf8;
};

// A failure answered by the host over a method channel: a code ("file_op", "airdrop",
// "keychain", or notImplementedCode) beside the message.
class PlatformError : public AppError {
public:
    static inline const QString notImplementedCode = QStringLiteral("not_implemented");
    PlatformError(QString code, QString message)
        : AppError(std::move(message))
        , _code(std::move(code))
    {
    }
    const QString& code() const { return _code; }
    bool notImplemented() const { return _code == notImplementedCode; }

private:
    QString _code;
};

// The text of whatever a future failed with, for callers that only show it.
QString errorText(const std::exception_ptr& error);

} // namespace pellara
