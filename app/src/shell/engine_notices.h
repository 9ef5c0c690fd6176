#pragma once
// What the user hears of the engine's restarts: the message bar says when it was restarted,
// and when it stays stopped offers "Reiniciar", after which `reload` shows the folder again.

#include <functional>

class QObject;

namespace pellara {

class EngineSupervisor;
class MessageBar;

// Connected while `context` lives.
void showEngineNotices(EngineSupervisor& supervisor, MessageBar& bar, QObject* context, std::function<void()> reload);

} // namespace pellara
