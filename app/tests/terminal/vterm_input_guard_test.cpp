// The input guard alone: which sequences it rewrites before libvterm reads them, across
// writes, and the modes it notes on the way.
#include "terminal/vterm_input_guard.h"

#include <QList>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

QByteArray arguments(int from, int to, char separator = ';')
{
    QByteArray out;
    for (int n = from; n <= to; ++n)
        out += (n > from ? QByteArray(1, separator) : QByteArray()) + QByteArray::number(n);
    return out;
}

// Each write's output, joined by "|".
QByteArray guarded(const QList<QByteArray>& writes)
{
    VtermInputGuard guard(24);
    QList<QByteArray> out;
    for (const QByteArray& w : writes)
        out.append(guard.guard(w));
    return out.join('|');
}

} // namespace

TEST(VtermInputGuard, RewritesOnlyWhatLibvtermCannotTake)
{
    const QByteArray seventeen = "\x1b[" + arguments(1, 17);
    const QByteArray sixteen = "\x1b[" + arguments(1, 16);
    const struct {
        QList<QByteArray> writes;
        QByteArray out; // each write's output, joined by "|"
    } cases[] = {
        // Arguments past the 16th are dropped, whichever separator, wherever the writes end.
        { { seventeen + ";18H" }, sixteen + "H" },
        { { "\x1b[" + arguments(1, 20, ':') + "m" }, "\x1b[" + arguments(1, 16, ':') + "m" },
        { { "\x1b[" + arguments(1, 9) + ";", arguments(10, 21) + "H" },
            "\x1b[" + arguments(1, 9) + ";|" + arguments(10, 16) + "H" },
        { { sixteen + "H" }, sixteen + "H" },
        // ESC SP [ goes on as a CSI sequence in libvterm: capped as well.
        { { "\x1b [" + arguments(1, 18) + "m" }, "\x1b [" + arguments(1, 16) + "m" },
        // Inside a control string nothing is a CSI sequence.
        { { "\x1b]0;[" + arguments(1, 18) + "m\x07" }, "\x1b]0;[" + arguments(1, 18) + "m\x07" },
        // REP repeats only a glyph surely drawn at least one column wide.
        { { "\x1b[3b" }, "\x1b[3/z" },
        { { "a\x1b[3b" }, "a\x1b[3b" },
        { { "a", "\x1b[", "3b" }, "a|\x1b[|3b" },
        { { QByteArray("\xe2\x94\x80\x1b[4b") }, QByteArray("\xe2\x94\x80\x1b[4b") }, // ─
        { { QByteArray("\xe4\xb8\xad"), "\x1b[2b" }, QByteArray("\xe4\xb8\xad|\x1b[2b") }, // 中
        { { QByteArray("\xe2\x80\x8b\x1b[5b") }, QByteArray("\xe2\x80\x8b\x1b[5/z") }, // zero-width space
        { { QByteArray("a\xcc\x81\x1b[3b") }, QByteArray("a\xcc\x81\x1b[3/z") }, // a combining accent
        { { QByteArray("\xe1\x85\xa0\x1b[5b") }, QByteArray("\xe1\x85\xa0\x1b[5/z") }, // a Hangul vowel
        { { "\x1b]0;titulo\x07\x1b[5b" }, "\x1b]0;titulo\x07\x1b[5/z" },
        { { "a\x1b"
            "c\x1b[5b" },
            "a\x1b"
            "c\x1b[2 q\x1b[5/z" }, // a reset: and the cursor a steady block
        { { "\x1b[?5b", "\x1b[5 b" }, "\x1b[?5b|\x1b[5 b" }, // a leader or an intermediate: not REP
        // Restoring the cursor restores the character sets saved with it.
        { { "\x1b(0\x1b)A\x0e\x1b", "7\x0f\x1b(B\x1b", "8" }, "\x1b(0\x1b)A\x0e\x1b|7\x0f\x1b(B\x1b|8\x1b(0\x1b)A\x0e" },
        { { "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049l" }, "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049l\x1b(0\x1b)B\x0f" },
        // DECCOLM while DECSET 40 allows it: margins reset and the screen cleared.
        { { "\x1b[?3h" }, "\x1b[?3h" },
        { { "\x1b[?40h\x1b[?3l" }, "\x1b[?40h\x1b[?3l\x1b[r\x1b[s\x1b[2J" },
        // The cursor-position report in origin mode counts from the region's top.
        { { "\x1b[6n" }, "\x1b[6n" },
        { { "\x1b[4;9r\x1b[?6h\x1b[", "6n\x1b[?6n" }, "\x1b[4;9r\x1b[?6h\x1b[|6/z\x1b[>6;4$n\x1b[?6/z\x1b[>6;4;1$n" },
        // SGR: what libvterm keeps stays, the rest goes into the font attribute.
        { { "\x1b[1;31m" }, "\x1b[1;31m" },
        { { "\x1b[38;5;2;48;2;8;2;53m" }, "\x1b[38;5;2;48;2;8;2;53m" },
        { { "\x1b[1;2;", "53m" }, "\x1b[1;2;|53/z\x1b[1m\x1b[11m" },
        { { "\x1b[53m\x1b[0m" }, "\x1b[53/z\x1b[11m\x1b[0/z\x1b[0m\x1b[10m" },
        { { "\x1b[4:4;58;5;9m" }, "\x1b[4:4;58;5;9/z\x1b[4m\x1b[11m" },
        { { "\x1b[12m" }, "\x1b[12/z\x1b[10m" },
        // DECALN resets the margins and homes the cursor as well.
        { { "\x1b#8" }, "\x1b#8\x1b[r\x1b[s" },
        { { "\x1b#", "8" }, "\x1b#|8\x1b[r\x1b[s" },
        { { "\x1b#3\x1b(8" }, "\x1b#3\x1b(8" },
        // CAN ends any sequence.
        { { "\x1b#\x18"
            "8" },
            "\x1b#\x18"
            "8" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writes.join("|").toStdString());
        EXPECT_EQ(guarded(c.writes), c.out);
    }
}

TEST(VtermInputGuard, NotesTheModesThatDecideHowPlainLinesScroll)
{
    using Modes = VtermInputGuard::Modes;
    const struct {
        QByteArray input;
        bool autowrap, origin, sideMargins, fullScrollRegion, idle;
    } cases[] = {
        { "", true, false, false, true, true },
        { "\x1b[?7l", false, false, false, true, true },
        { "\x1b[?7l\x1b[?7h", true, false, false, true, true },
        { "\x1b[?6;69h", true, true, true, true, true },
        { "\x1b[5;10r", true, false, false, false, true },
        { "\x1b[5;10r\x1b[r", true, false, false, true, true },
        { "\x1b[1;24r", true, false, false, true, true },
        { "\x1b[1;23r", true, false, false, false, true },
        { "\x1b[?7l\x1b"
          "c",
            true, false, false, true, true },
        { "\x1b[?7", true, false, false, true, false },
        { "\x1b]0;titulo", true, false, false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        VtermInputGuard guard(24);
        guard.guard(c.input);
        const Modes& m = guard.modes();
        EXPECT_EQ(m.autowrap, c.autowrap);
        EXPECT_EQ(m.origin, c.origin);
        EXPECT_EQ(m.sideMargins, c.sideMargins);
        EXPECT_EQ(m.fullScrollRegion, c.fullScrollRegion);
        EXPECT_EQ(guard.idle(), c.idle);
    }
    // The whole screen is the region the screen's height names at the time.
    VtermInputGuard guard(24);
    guard.setRows(40);
    guard.guard("\x1b[1;24r");
    EXPECT_FALSE(guard.modes().fullScrollRegion);
}
