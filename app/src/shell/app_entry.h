#pragma once
// App's entry, called by the host once its window and channels exist: makes sure the engine
// runs, then mounts the root view into the window's content area. Nothing is shown before.

class QWidget;

namespace pellara {

void startApp(QWidget* content);

} // namespace pellara
