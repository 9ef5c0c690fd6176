#include "shell/explorer_app.h"
#include "shell/section_router.h"

#include "explorer/widgets/explorer_page.h"

#include "files/widgets/files_pane.h"

#include "ui/message_bar.h"

#include <QVBoxLayout>

namespace pellara {

ExplorerApp::ExplorerApp(QWidget* parent)
    : QWidget(parent)
{
    if (QWidget* top = parent ? parent->window() : nullptr)
        top->setWindowTitle(QStringLiteral("Pellara Explorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    static const bool registered = [] {
        registerSectionPages();
        return true;
    }();
    (void)registered;
    layout->addWidget(new ExplorerPage(this));
    // Short results and failures of every page, over the bottom of the window.
    new MessageBarView(this);
}

} // namespace pellara
