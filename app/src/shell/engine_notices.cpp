/*
 * Maps three supervisor signals to message bar texts. The stopped message carries an action that
 * calls resume(), and the resumed signal then runs the optional reload.
 */
#include "shell/engine_notices.h"

#include "engine_client/engine_supervisor.h"
#include "ui/message_bar.h"

namespace pellara {

// `bar` and `supervisor` are captured by reference, so both must stay valid until `context` is
// destroyed.
void showEngineNotices(EngineSupervisor& supervisor, MessageBar& bar, QObject* context, std::function<void()> reload)
{
    QObject::connect(
        &supervisor, &EngineSupervisor::restarted, context, [&bar] { bar.show(EngineSupervisor::restartedText); });
    QObject::connect(&supervisor, &EngineSupervisor::stopped, context, [&bar, &supervisor](const QString& message) {
        bar.show(message, MessageAction { EngineSupervisor::resumeLabel, [&supervisor] { supervisor.resume(); } });
    });
    QObject::connect(&supervisor, &EngineSupervisor::resumed, context, [&bar, reload = std::move(reload)] {
        bar.show(EngineSupervisor::resumedText);
        if (reload)
            reload();
    });
}

} // namespace pellara
