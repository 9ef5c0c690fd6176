#pragma once
// Requests from the host on Linux: files the desktop opened with the app ("open" channel)
// and the tray's update check ("app" channel), both answered on App's end.

#include "platform/system_requests.h"

namespace pellara {

class LinuxRequests final : public SystemRequests {
public:
    void onFilesOpened(std::function<void(const QStringList&)> handler) const override;
    void onUpdateCheckRequested(std::function<void()> callback) const override;
};

} // namespace pellara
