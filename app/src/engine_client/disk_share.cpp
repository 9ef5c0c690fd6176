/*
 * Decides which disks are shown and how full each one is drawn; shownDisks filters through
 * shownDisk, keeping the order given.
 */
#include "engine_client/disk_share.h"

namespace pellara {

bool shownDisk(const DiskInfo& disk)
{
    return disk.kind == QLatin1String("main") || disk.kind == QLatin1String("data")
        || disk.kind == QLatin1String("volume");
}

QList<DiskInfo> shownDisks(const QList<DiskInfo>& all)
{
    QList<DiskInfo> out;
    for (const DiskInfo& d : all)
        if (shownDisk(d))
            out.append(d);
    return out;
}

double usedShare(qint64 usedBytes, qint64 freeBytes)
{
    // Added as doubles, so two large byte counts cannot overflow qint64.
    const double sum = double(usedBytes) + double(freeBytes);
    return sum <= 0 ? 0.0 : double(usedBytes) / sum;
}

double usedShare(const DiskInfo& disk)
{
    return usedShare(disk.usedBytes, disk.freeBytes);
}

} // namespace pellara
