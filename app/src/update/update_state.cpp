/*
 * Builds the process's update objects on the first call of instance() and turns a release the
 * watcher offers into one dialog state, announced through `offered`. `_open` rises here just after
 * the watcher marks the offer as showing, and dialogClosed() lowers both, which lets the next
 * offer through.
 */
#include "update/update_state.h"

#include "platform/updater.h"

#include <QCoreApplication>

namespace pellara {

UpdateState& UpdateState::instance()
{
    static UpdateState* state = [] {
        // Before this process starts a download of its own (nobody waits for it).
        Updater().clearLeftovers();
        const UpdateSettings settings = Updater().settings();
        Hooks hooks;
        hooks.appVersion = [] { return Updater().appVersion(); };
        hooks.packageManaged = [] { return Updater().packageManaged(); };
        hooks.dialog = { [] { QCoreApplication::exit(0); } };
        auto* made = new UpdateState(
            settings.releasesUrl, settings.siteRoots, std::move(hooks), {}, QCoreApplication::instance());
        made->start();
        return made;
    }();
    return *state;
}

// The initializers follow the declaration order: the watcher copies callbacks out of the `_hooks`
// already filled and keeps a reference to `_service`. `now` is not named, so it keeps its default,
// the UTC clock.
UpdateState::UpdateState(QUrl releasesUrl, std::optional<QList<QSslCertificate>> siteRoots, Hooks hooks,
    UpdateWatcher::Timings timings, QObject* parent)
    : QObject(parent)
    , _hooks(std::move(hooks))
    , _service(std::move(releasesUrl), std::move(siteRoots))
    , _watcher(_service, { .appVersion = _hooks.appVersion, .packageManaged = _hooks.packageManaged }, timings)
{
    connect(&_watcher, &UpdateWatcher::offer, this, &UpdateState::_make);
    connect(&_watcher, &UpdateWatcher::say, this, &UpdateState::say);
}

void UpdateState::_make(const Release& release)
{
    // The earlier offer's dialog is closed (the watcher offers nothing while one is open).
    delete _offer;
    _offer = new UpdateDialogState(release, _service, _hooks.dialog, this);
    // Set before the signal, so a slot that asks openOffer() gets this offer; with no view
    // connected, it waits there.
    _open = true;
    Q_EMIT offered(*_offer);
}

void UpdateState::dialogClosed()
{
    if (!_open)
        return;
    _open = false;
    _watcher.dialogClosed();
}

} // namespace pellara

#include "moc_update_state.cpp"
