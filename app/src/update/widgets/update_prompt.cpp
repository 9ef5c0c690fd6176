#include "update/widgets/update_prompt.h"

#include "platform/updater.h"
#include "ui/message_bar.h"
#include "update/update_dialog_state.h"
#include "update/widgets/update_dialog.h"

#include <QCoreApplication>

namespace pellara {

UpdatePrompt::UpdatePrompt(QWidget* window)
    : UpdatePrompt(window, Updater().settings())
{
    // What an update cut short left behind (nobody waits for it).
    Updater().clearLeftovers();
}

UpdatePrompt::UpdatePrompt(QWidget* window, const UpdateSettings& settings)
    : QObject(window)
    , _window(window)
    , _service(settings.releasesUrl, settings.siteRoots)
{
    UpdateWatcher::Hooks hooks;
    hooks.appVersion = [] { return Updater().appVersion(); };
    _watcher = std::make_unique<UpdateWatcher>(_service, std::move(hooks));
    connect(_watcher.get(), &UpdateWatcher::offer, this, &UpdatePrompt::_offer);
    connect(_watcher.get(), &UpdateWatcher::say, this, [this](const QString& text) {
        if (!_window)
            return;
        MessageBar::instance().hide();
        MessageBar::instance().show(text);
    });
    _watcher->start();
}

UpdatePrompt::~UpdatePrompt() = default;

void UpdatePrompt::_offer(const Release& release)
{
    if (!_window) {
        _watcher->dialogClosed();
        return;
    }
    delete _state;
    _state = new UpdateDialogState(release, _service,
        { [](const QString& archive, const QString& version) { return Updater().install(archive, version); },
            [] { QCoreApplication::exit(0); } },
        this);
    _dialog = new UpdateDialog(*_state, _window->window());
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(_dialog, &QDialog::finished, this, [this] { _watcher->dialogClosed(); });
    _dialog->open();
}

} // namespace pellara

#include "moc_update_prompt.cpp"
