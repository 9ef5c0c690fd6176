#pragma once
// SIGTERM, SIGINT and SIGHUP end the application the way "Sair" does (the window's geometry
// is saved and the engine's watchdog sees the process go), instead of killing it mid-write.

namespace host {

// Call once, after the QApplication exists.
void quitOnTerminationSignals();

} // namespace host
