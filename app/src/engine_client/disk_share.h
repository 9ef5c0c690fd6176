#pragma once
// The disks as the cleanup and space pages show them, read from the engine's disks route:
// which ones are shown and how full each one is drawn, one rule for both pages.

#include "engine_client/route_records.h"

#include <QList>

namespace pellara {

// The kinds "main", "data" and "volume" (no simulator images, system volumes or others).
bool shownDisk(const DiskInfo& disk);
QList<DiskInfo> shownDisks(const QList<DiskInfo>& all);
// used ÷ (used + free), 0 when both are 0: df's Capacity, the blocks kept for root counted
// neither as used nor as free.
double usedShare(qint64 usedBytes, qint64 freeBytes);
double usedShare(const DiskInfo& disk);

} // namespace pellara
