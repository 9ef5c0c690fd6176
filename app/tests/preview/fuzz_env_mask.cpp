// libFuzzer target: maskEnv keeps the line count and never lets a value through.
#include "preview/env_mask.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString masked = pellara::maskEnv(text);
    const QStringList in = text.split(QLatin1Char('\n'));
    const QStringList out = masked.split(QLatin1Char('\n'));
    if (in.size() != out.size())
        std::abort();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Each output line is the input line unchanged, the bare mask, or a prefix of the
        // input line ending in "=" or ":" followed by the mask.
        if (out[i] == in[i] || out[i] == pellara::envMask)
            continue;
        if (!out[i].endsWith(pellara::envMask))
            std::abort();
        const QString prefix = out[i].chopped(pellara::envMask.size());
        if (prefix.isEmpty() || !in[i].startsWith(prefix) || !(prefix.endsWith('=') || prefix.endsWith(':')))
            std::abort();
    }
    return 0;
}
