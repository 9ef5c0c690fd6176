/*
 * Runs one update attempt as a coroutine and publishes its state through changed(). _update starts
 * _run, which downloads the release, passes the archive to the system layer and then calls the
 * quit hook. Since the object may be destroyed during a wait, members are touched after one only
 * once the QPointer has been checked.
 */
#include "update/update_dialog_state.h"

#include "core/async.h"
#include "platform/system_layer.h"

#include <QDir>
#include <QPointer>

namespace pellara {

UpdateDialogState::UpdateDialogState(Release release, UpdateService& service, Hooks hooks, QObject* parent)
    : QObject(parent)
    , _release(std::move(release))
    , _service(service)
    , _hooks(std::move(hooks))
{
}

void UpdateDialogState::_update()
{
    // _run sets _busy before its first wait, so a second press during an attempt does nothing.
    if (_busy)
        return;
    detach(_run());
}

QCoro::Task<> UpdateDialogState::_run()
{
    QPointer self(this);
    _busy = true;
    _progress.reset();
    _error.reset();
    Q_EMIT changed();
    std::optional<DownloadedRelease> file;
    QString failure;
    // Named, not built inside the co_await operand (GCC 12 destroys such lambdas twice).
    std::function<void(std::optional<double>)> onProgress = [self](std::optional<double> p) {
        // The download can still report progress after this object is gone.
        if (!self)
            return;
        self->_progress = p;
        Q_EMIT self->changed();
    };
    QFuture<DownloadedRelease> download = _service.download(_release, onProgress);
    try {
        file = co_await settled(download);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (file) {
        _progress.reset(); // the bar turns indeterminate while installing
        Q_EMIT changed();
        QFuture<void> installing = systemLayer().installUpdate(file->archive, _release.version);
        try {
            co_await settled(installing);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // This uses local values alone and comes before the check of self, so a failed install
        // removes its folder even if this object has been destroyed.
        if (!failure.isEmpty())
            QDir(file->folder).removeRecursively();
        if (!self)
            co_return;
        if (failure.isEmpty()) {
            // _busy stays true on success, so no new attempt can start while the application is
            // ending.
            _hooks.quit();
            co_return;
        }
    }
    // Both a failed download and a failed install end up here; clearing _busy lets the user try
    // again.
    _busy = false;
    _error = QStringLiteral("Não deu para atualizar: ") + failure;
    Q_EMIT changed();
}

} // namespace pellara

#include "moc_update_dialog_state.cpp"
