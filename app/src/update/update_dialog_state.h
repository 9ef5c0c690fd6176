#pragma once
// The update dialog's state: downloading the offered release, then handing it to the
// system layer's installUpdate and ending the application. Owned by something that outlives the dialog.

#include "update/release.h"
#include "update/update_service.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace pellara {

class UpdateDialogState : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> quit; // ends the application
    };

    UpdateDialogState(Release release, UpdateService& service, Hooks hooks, QObject* parent = nullptr);

    const Release& release() const { return _release; }
    bool busy() const { return _busy; }
    const std::optional<double>& progress() const { return _progress; }
    const std::optional<QString>& error() const { return _error; }

    // "Atualizar agora" / "Tentar de novo".
    void _update();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _run();

    Release _release;
    UpdateService& _service;
    Hooks _hooks;
    bool _busy = false;
    std::optional<double> _progress;
    std::optional<QString> _error;
};

} // namespace pellara
