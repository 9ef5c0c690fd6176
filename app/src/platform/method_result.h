#pragma once
// A method channel's answers and handlers as plain types, header only: the host's services
// build handlers from this alone, without linking App (where the channels' registry lives).

#include <QString>
#include <QVariant>
#include <functional>

namespace pellara {

// One answer to a method call.
struct MethodResult {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    QVariant value; // success
    QString code; // error
    QString message; // error
    QVariant details; // error; always null here

    static MethodResult success(QVariant value = {})
    {
        MethodResult r;
        r.value = std::move(value);
        return r;
    }
    static MethodResult error(QString code, QString message)
    {
        MethodResult r;
        r.kind = Kind::error;
        r.code = std::move(code);
        r.message = std::move(message);
        return r;
    }
    static MethodResult notImplemented()
    {
        MethodResult r;
        r.kind = Kind::notImplemented;
        return r;
    }
};

// Answers a call once, from any thread; later calls are ignored.
using MethodReply = std::function<void(MethodResult)>;
using MethodHandler = std::function<void(const QString& method, const QVariant& arguments, MethodReply reply)>;

} // namespace pellara
