// libFuzzer target: parseCsv on any text keeps its bounds and never drops a lone blank row in.
#include "preview/csv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QStringList> rows = pellara::parseCsv(text);
    if (rows.size() > pellara::csvMaxRows)
        std::abort();
    qsizetype characters = 0;
    for (const QStringList& row : rows) {
        if (row.isEmpty() || row.size() > pellara::csvMaxFields)
            std::abort();
        if (row.size() == 1 && row.front().isEmpty())
            std::abort();
        for (const QString& field : row)
            characters += field.size();
    }
    // Fields only ever hold characters of the input.
    if (characters > text.size())
        std::abort();
    return 0;
}
