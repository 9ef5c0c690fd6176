// Requests, paths and JSON text: framing, cleaning, escaping round trip, body decoding,
// removal test.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api.h"
#include "cleanup.h"
#include "request_framing.h"

namespace {

// The header section found as bytes arrive one by one is the one found at once, and a chunked
// body reads the same fed whole or a byte at a time.
void checkFraming(std::string_view input)
{
    size_t from = 0;
    const size_t whole = engine::headerSectionEnd(input, from);
    // `scanned` lives across the calls, so each longer prefix resumes the search where the last
    // one stopped. The loop ends at the first hit, which must equal `whole`; with no hit both stay
    // npos.
    size_t scanned = 0, end = std::string_view::npos;
    for (size_t n = 1; n <= input.size() && end == std::string_view::npos; ++n)
        end = engine::headerSectionEnd(input.substr(0, n), scanned);
    if (end != whole)
        std::abort();
    if (whole != std::string_view::npos) {
        // A head that does not parse must come with a refusal that can be sent: a status of 400 or
        // more and a text.
        const auto parsed = engine::parseHead(input.substr(0, whole), {});
        if (parsed.head)
            (void)engine::normalizedHead(*parsed.head, "GET");
        else if (parsed.refusal.status < 400 || parsed.refusal.message.empty())
            std::abort();
    }

    engine::RequestHead head;
    head.body = engine::RequestHead::Body::chunked;
    engine::BodyReader atOnce(head, true, 4096), byByte(head, true, 4096);
    size_t usedAtOnce = 0;
    const auto stepAtOnce = atOnce.feed(input, usedAtOnce);
    auto stepByByte = engine::BodyReader::Step::more;
    size_t usedByByte = 0;
    // Feeding stops once the reader leaves `more`, as bytes behind the body's end are not its own.
    // Empty input skips the loop, so feeding nothing at once must also give `more`.
    for (size_t i = 0; i < input.size() && stepByByte == engine::BodyReader::Step::more; ++i) {
        size_t used = 0;
        stepByByte = byByte.feed(input.substr(i, 1), used);
        usedByByte += used;
    }
    if (stepAtOnce != stepByByte)
        std::abort();
    // Consumed bytes and bodies are compared only for finished bodies; after any other outcome
    // just the step has to agree.
    if (stepAtOnce == engine::BodyReader::Step::done && (usedAtOnce != usedByByte || atOnce.body() != byByte.body()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkFraming(input);

    const std::string cleaned = engine::cleanLexical(input);
    // A cleaned path is absolute, and cleaning it again changes nothing.
    if (cleaned.empty() || cleaned[0] != '/' || engine::cleanLexical(cleaned) != cleaned)
        std::abort();
    // The root "/" is exempt because it is the one cleaned path that may end in a slash.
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

    if (const auto body = engine::decodeBody(input)) {
        if (!body->is_object())
            std::abort();
        (void)engine::encodeJSON(*body);
    }

    // Fixed targets at two depths; the fuzzed bytes are only the path to be removed.
    const std::vector<engine::CleanupTarget> targets = { { "a", "A", "/h/.cache" }, { "b", "B", "/var/log" } };
    engine::Inside inside;
    if (!engine::SafeToRemove(input, targets, &inside)) {
        // When the result tests false, `inside` must name a path strictly below its target. For
        // "/var/log" the first 9 characters must be "/var/log/" and at least a tenth must follow,
        // so the target itself never passes.
        if (inside.path.compare(0, inside.target.size() + 1, inside.target + "/") != 0
            || inside.path.size() <= inside.target.size() + 1)
            std::abort();
    }
    return 0;
}
