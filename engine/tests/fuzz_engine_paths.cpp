// Request paths and JSON text: cleaning, escaping round trip, body decoding, removal test.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api.h"
#include "cleanup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string cleaned = engine::cleanLexical(input);
    // Whatever the input, even an empty one, the result must be an absolute path that a second
    // cleaning leaves unchanged.
    if (cleaned.empty() || cleaned[0] != '/' || engine::cleanLexical(cleaned) != cleaned)
        std::abort();
    // The root "/" may end in a slash, so these checks start at two characters.
    if (cleaned.size() > 1
        && (cleaned.back() == '/' || cleaned.find("//") != std::string::npos || cleaned.find("/./") != std::string::npos
            || cleaned.find("/../") != std::string::npos))
        std::abort();

    // Every name without NUL survives the trip through the wire encoding.
    if (input.find('\0') == std::string::npos) {
        std::string text;
        engine::appendJSONString(text, input);
        const auto back = engine::decodeJSON(text);
        if (!back || !back->is_string() || back->get<std::string>() != input)
            std::abort();
    }

    // Refusing the input is fine, but an accepted body must be an object that can be encoded
    // again.
    if (const auto body = engine::decodeBody(input)) {
        if (!body->is_object())
            std::abort();
        (void)engine::encodeJSON(*body);
    }

    const std::vector<engine::CleanupTarget> targets = { { "a", "A", "/h/.cache" }, { "b", "B", "/var/log" } };
    engine::Inside inside;
    // A refusal must report a path strictly below its target. For "/h/.cache", the path
    // "/h/.cache/x" passes, while "/h/.cache", "/h/.cache/" and "/h/.cachex" abort.
    if (!engine::SafeToRemove(input, targets, &inside)) {
        if (inside.path.compare(0, inside.target.size() + 1, inside.target + "/") != 0
            || inside.path.size() <= inside.target.size() + 1)
            std::abort();
    }
    return 0;
}
