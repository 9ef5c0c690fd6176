#pragma once
// In-process named method channels between App and the host. A channel is a name with two
// ends: App's and the host's. A call made on one end runs the handler installed on the other
// end of the same name; each end has at most one handler.
// Values are QVariants of the codec's kinds: null, bool, integer, double, text, bytes,
// list and text-keyed map. Every answer is delivered on the UI thread.

#include "platform/method_result.h"

#include <QFuture>
#include <QString>
#include <QVariant>

namespace pellara {

// True when `value` (recursively) holds only the codec's kinds.
bool isCodecValue(const QVariant& value);

class MethodChannel {
public:
    enum class End { app, host };

    explicit MethodChannel(QString name, End end = End::app);
    const QString& name() const { return _name; }
    End end() const { return _end; }

    // Calls `method` on the handler of the other end. The future holds the success value;
    // an error answer fails it with PlatformError(code, message), a not-implemented answer
    // (or no handler) with PlatformError(PlatformError::notImplementedCode, …).
    QFuture<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

    // Installs this end's handler, replacing any previous one; an empty function removes it.
    // The handler runs on the UI thread.
    void setMethodCallHandler(MethodHandler handler) const;

private:
    QString _name;
    End _end;
};

} // namespace pellara
