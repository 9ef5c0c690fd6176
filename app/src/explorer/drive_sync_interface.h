#pragma once
// The drive synchronisation as the explorer page sees it: started once the first listing
// has finished. The drive plugs in behind this; until then starting does nothing.

namespace pellara {

class DriveSyncInterface {
public:
    virtual ~DriveSyncInterface() = default;
    virtual void start() = 0;
};

class NoDriveSync : public DriveSyncInterface {
public:
    void start() override { }
};

} // namespace pellara
