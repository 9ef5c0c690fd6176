#pragma once
// What the desktop and the host ask of App.
// One facility of the system layer (platform/system_layer.h).

#include <QStringList>
#include <functional>

namespace pellara {

class SystemRequests {
public:
    virtual ~SystemRequests() = default;
    // Files handed to the application by the desktop; each batch once.
    virtual void onFilesOpened(std::function<void(const QStringList&)> handler) const = 0;
    // The tray menu's "Procurar atualização…".
    virtual void onUpdateCheckRequested(std::function<void()> callback) const = 0;
};

} // namespace pellara
