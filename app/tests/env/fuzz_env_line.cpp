// libFuzzer target: the start-up file line grammar and the derived properties of what it finds.
#include "env/env_var.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const auto var = pellara::_line(QStringLiteral(".zshrc"), 0, line);
        if (!var)
            continue;
        if (var->text != line || !pellara::validName(var->name) || !line.endsWith(var->value))
            std::abort();
        if (!line.contains(QStringLiteral("export")) || line.contains(QLatin1Char('\r')))
            std::abort();
        if (!var->enabled && !line.contains(pellara::envOffMarker))
            std::abort();
        const auto literal = var->literal();
        if (literal && literal->size() > var->value.size())
            std::abort();
        if (literal && !var->editable())
            std::abort();
        (void)var->secret();
    }
    return 0;
}
