#include "shell/app_entry.h"

#include "core/async.h"
#include "engine_client/engine_launcher.h"
#include "shell/explorer_app.h"
#include "ui/theme.h"

#include <QVBoxLayout>
#include <QWidget>

namespace pellara {

void startApp(QWidget* content)
{
    Theme::instance().follow();
    // Not then(content, ...), whose continuation asserts on a context already gone (a window
    // closed while the engine starts).
    whenFinished(ensureEngine(), content, [content](const QFuture<void>&) {
        auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ExplorerApp(content));
    });
}

} // namespace pellara
