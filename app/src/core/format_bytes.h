#pragma once
// A byte count as text in B, KB, MB, GB or TB (powers of 1024).

#include <QString>

namespace pellara {

// No decimals for bytes, one otherwise: 1023 → "1023 B", 1536 → "1.5 KB".
QString formatBytes(qint64 bytes);

} // namespace pellara
