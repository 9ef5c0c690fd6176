// Output of df, docker and simctl as the engine reads it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "disk.h"
#include "docker.h"
#include "simulators.h"

// Runs one input through each parser in turn. What a parser accepts is also encoded as JSON, so
// the encoder meets the same odd values. An abort marks a broken rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const auto& d : engine::ParseDF(input)) {
        // NaN is the one value unequal to itself, so this catches a ratio worked out as 0/0.
        if (d.usedRatio != d.usedRatio)
            std::abort();
        (void)engine::encodeJSON(engine::toJson(d));
    }
    if (engine::ParseHumanSize(input) < 0)
        std::abort();
    (void)engine::parseReclaimed(input);
    if (const auto cats = engine::ParseSystemDF(input)) {
        engine::DockerUsage u;
        u.breakdown = *cats;
        (void)engine::encodeJSON(engine::toJson(u));
    }
    (void)engine::encodeJSON(engine::toJson(engine::ParseInventory(input)));
    for (const auto& r : engine::ParseRuntimes(input))
        (void)engine::encodeJSON(engine::toJson(r));
    return 0;
}
