// Any byte stream into the emulator model, in pieces, with resizes and reads in between.
#include "terminal/terminal_emulator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pellara::TerminalEmulator t(100);
    t.setOutputCallback([](const QByteArray&) {});
    size_t at = 0;
    while (at < size) {
        const size_t piece = 1 + data[at] % 64;
        const size_t n = std::min(piece, size - at);
        t.write(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(n)));
        at += n;
        if (data[at - 1] == 0xfe)
            t.resize(2 + data[at - 1] % 200, 1 + n % 60);
        (void)t.line(t.lineCount() - 1);
    }
    (void)t.text(0, 0, t.lineCount(), 0);
    return 0;
}
