#pragma once
// Calls on App's end of a channel, answered by the host's handlers in this process.

#include "core/app_error.h"
#include "platform/method_channel.h"
#include "test_support.h"

#include <optional>

namespace host::test {

struct Answer {
    enum Kind { value, error, notImplemented } kind = value;
    QVariant result;
    QString code;
    QString message;
};

inline Answer call(const QString& channel, const QString& method, const QVariant& arguments = {})
{
    Answer answer;
    try {
        answer.result = pellara::test::await(pellara::MethodChannel(channel).invokeMethod(method, arguments));
    } catch (const pellara::PlatformError& e) {
        answer.kind = e.notImplemented() ? Answer::notImplemented : Answer::error;
        answer.code = e.code();
        answer.message = e.message();
    }
    return answer;
}

} // namespace host::test
