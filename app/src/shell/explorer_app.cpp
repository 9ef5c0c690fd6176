#include "shell/explorer_app.h"
#include "shell/engine_notices.h"
#include "shell/section_pages.h"

#include "drive/drive_sync.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_supervisor.h"
#include "explorer/widgets/explorer_page.h"

#include "files/widgets/files_pane.h"
#include "preview/widgets/opened_files_watcher.h"

#include "ui/message_bar.h"

#include "update/widgets/update_prompt.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pellara {

ExplorerApp::ExplorerApp(QWidget* parent)
    : QWidget(parent)
{
    if (QWidget* top = parent ? parent->window() : nullptr)
        top->setWindowTitle(QStringLiteral("Pellara Explorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The explorer page starts the drive's one coordinator after its first listing.
    auto* page = new ExplorerPage([](QObject* owner) { return new EngineClient(owner); }, this, nullptr,
        [] { drive::DriveSync::instance().start(); });
    installSectionPages(*page);
    layout->addWidget(page);
    // Files handed over by the desktop: PDFs in the reader, folders in a new tab; the first
    // folder at start takes the start tab while nothing has been done in it.
    new OpenedFilesWatcher(
        page,
        [page](const QString& folder, bool first) {
            ExplorerPageState& s = page->state();
            if (!(first && s.tabs().size() == 1 && s.currentTab().back.isEmpty() && s.currentTab().forward.isEmpty()))
                s.newTab();
            s.navigate(folder);
        },
        page);
    // Short results and failures of every page, over the bottom of the window.
    new MessageBarView(this);
    // The engine's restarts; after the user's own, the current folder is listed again.
    showEngineNotices(
        EngineSupervisor::instance(), MessageBar::instance(), this, [page = QPointer<ExplorerPage>(page)] {
            if (page)
                page->state().reload();
        });
    // The process's update offers and answers over this screen.
    new UpdatePrompt(this);
}

} // namespace pellara

#include "moc_explorer_app.cpp"
