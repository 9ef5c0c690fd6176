/*
 * Tests run in a fixed order, each relying on the earlier ones having failed.
 */
#include "decide.h"

namespace pellara::drive {

SyncAction decide(const std::optional<QString>& known, const QString& cloud, const std::optional<QString>& local)
{
    if (!local)
        return SyncAction::download;
    // An empty cloud checksum proves nothing, so it never counts as equal.
    if (!cloud.isEmpty() && *local == cloud)
        return SyncAction::upToDate;
    if (!known)
        return SyncAction::conflict;
    // Known "a", local "a", cloud "b": only the cloud changed. With local "b" and cloud "a" the
    // next test applies instead.
    if (*local == *known)
        return SyncAction::update;
    if (cloud == *known)
        return SyncAction::keepLocalEdit;
    return SyncAction::conflict;
}

} // namespace pellara::drive
