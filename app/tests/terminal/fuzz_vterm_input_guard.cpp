// Any byte stream through the input guard. What comes out never holds a CSI sequence with
// more than 16 arguments, read by a scanner of its own here, and the stream cut in two comes
// out as it does whole. (Its own output is no fixed point: what it adds after DECALN, DECRC
// or an SGR it would add again.)
#include "terminal/vterm_input_guard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Reads `bytes` as libvterm does (sequences across C0 controls, CAN and SUB ending them,
// ESC starting a new one, BEL or ESC \ ending a control string) and stops the run at a
// sequence the guard must never let through.
void checkNothingForbidden(const QByteArray& bytes)
{
    enum { ground, escape, intermediate, csi, string, stringEscape } state = ground;
    int separators = 0;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x18 || b == 0x1a) {
            state = ground;
            continue;
        }
        if (b == 0x1b) {
            state = state == string ? stringEscape : escape;
            continue;
        }
        if (state == string) {
            if (b == 0x07)
                state = ground;
            continue;
        }
        if (state != ground && (b < 0x20 || b > 0x7e))
            continue; // carried out or skipped inside a sequence
        const auto afterEscape = [&] {
            if (b == '[') {
                state = csi;
                separators = 0;
            } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
                state = string;
            } else if (b >= 0x20 && b <= 0x2f) {
                state = intermediate;
            } else {
                state = ground;
            }
        };
        switch (state) {
        case ground:
            break;
        case escape:
            afterEscape();
            break;
        case stringEscape:
            if (b == '\\')
                state = ground;
            else
                afterEscape();
            break;
        case intermediate:
            if (b == '[') {
                afterEscape();
            } else if (b >= 0x30) {
                state = ground;
            }
            break;
        case csi:
            if ((b == ';' || b == ':') && ++separators >= 16)
                std::abort(); // a 17th argument
            if (b >= 0x40)
                state = ground;
            break;
        case string:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where to cut the rest.
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.isEmpty() ? 0 : data[0] % (input.size() + 1);

    pellara::VtermInputGuard whole(24);
    const QByteArray once = whole.guard(input);
    checkNothingForbidden(once);

    pellara::VtermInputGuard pieces(24);
    const QByteArray twice = pieces.guard(input.left(cut)) + pieces.guard(input.mid(cut));
    if (twice != once)
        std::abort();
    return 0;
}
