#pragma once
// The order of versions (major.minor.patch): whether one is newer than another.

#include <QList>
#include <QString>

namespace pellara {

// A version's pieces read as decimal integers (a piece that is not a number counts 0).
QList<long long> parts(const QString& version);

// True when the first three pieces of `candidate` are greater than those of `current`
// (missing pieces count 0, later ones are ignored).
bool isNewer(const QString& candidate, const QString& current);

} // namespace pellara
