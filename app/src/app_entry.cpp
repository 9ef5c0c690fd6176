/*
 * Follows the theme, waits on ensureEngine(), then puts an ExplorerApp into the given widget
 * without margins, unless that widget has been destroyed by then.
 */
#include "app_entry.h"

#include "engine_launcher.h"
#include "explorer_app.h"
#include "theme.h"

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
