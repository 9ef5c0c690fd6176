// Listing, size and stats records as a server could print them.
#include "remote/listing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (qint64 unit : { qint64(1), qint64(1024) }) {
        if (auto entry = pellara::parseEntry(text, unit)) {
            const QString& name = entry->name;
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
                || name == QLatin1String("..") || entry->size < 0)
                std::abort();
        }
    }
    if (auto folder = pellara::parseFolderRecord(text); folder && !folder->startsWith(QLatin1Char('/')))
        std::abort();
    const pellara::Stats stats = pellara::parseStats(text);
    for (const auto& figure : { stats.disk, stats.ram }) {
        if (figure && (figure->total < 0 || figure->used < 0 || figure->free < 0))
            std::abort();
    }
    (void)pellara::parentOf(text);
    return 0;
}
