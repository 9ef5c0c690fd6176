#pragma once
// App's one gateway to the operating system and to the host's method channels: every
// facility (platform/system_<facility>.h) in one object, reached through systemLayer().
// Tests put fakes in place of single facilities with setSystemFacilities, or of all of
// them with setSystemLayer.

#include "platform/system_environment.h"
#include "platform/system_files.h"
#include "platform/system_keychain.h"
#include "platform/system_pictures.h"
#include "platform/system_preview.h"
#include "platform/system_processes.h"
#include "platform/system_requests.h"
#include "platform/system_search.h"
#include "platform/system_trash.h"

namespace pellara {

class SystemLayer : public SystemEnvironment,
                    public SystemFiles,
                    public SystemPictures,
                    public SystemPreview,
                    public SystemKeychain,
                    public SystemSearch,
                    public SystemRequests,
                    public SystemProcesses,
                    public SystemTrash { };

// Facilities put in place of the defaults; a null one is the default (the Linux one).
struct SystemFacilities {
    const SystemEnvironment* environment = nullptr;
    const SystemFiles* files = nullptr;
    const SystemPictures* pictures = nullptr;
    const SystemPreview* preview = nullptr;
    const SystemKeychain* keychain = nullptr;
    const SystemSearch* search = nullptr;
    const SystemRequests* requests = nullptr;
    const SystemProcesses* processes = nullptr;
    const SystemTrash* trash = nullptr;
};

// The process-wide instance: each call goes to the facility installed for it.
const SystemLayer& systemLayer();
// Installs `facilities` (not owned), e.g. setSystemFacilities({ .search = &fake });
// setSystemFacilities({}) restores every default.
void setSystemFacilities(const SystemFacilities& facilities);
// Installs `layer` (not owned) as every facility; nullptr restores the defaults.
void setSystemLayer(const SystemLayer* layer);

} // namespace pellara
