#include "shell/app_entry.h"

#include "engine_client/engine_launcher.h"
#include "shell/explorer_app.h"
#include "ui/theme.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace pellara {

void startApp(QWidget* content)
{
    Theme::instance().follow();
    QPointer<QWidget> target(content);
    ensureEngine().then(content, [target] {
        if (!target)
            return;
        auto* layout = target->layout() ? target->layout() : new QVBoxLayout(target);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ExplorerApp(target));
    });
}

} // namespace pellara
