// The emulator model fed byte streams: text, colours and attributes, split and malformed
// UTF-8, scrollback, resizes, the title and folder sequences, hostile sequences, and the
// bytes the keyboard produces.
#include "terminal/terminal_emulator.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// `sent` gathers everything the emulator would send to the program: answers to queries, keys,
// pastes and mouse reports. It only grows, so tests with several steps clear it between them.
struct Emulator : ::testing::Test {
    TerminalEmulator t;
    QByteArray sent;
    void SetUp() override
    {
        t.setOutputCallback([this](const QByteArray& b) { sent += b; });
    }
};

} // namespace

TEST_F(Emulator, WritesTextWithColoursAndAttributes)
{
    t.write(QByteArrayLiteral("plain \x1b[1;31mred\x1b[0m \x1b[38;5;196mx\x1b[38;2;1;2;3my\x1b[4;3;7mz\x1b[0m"));
    // The sequences take no cells, so the columns checked below are 0 for "p", 6 for "r" and 10 to
    // 12 for "xyz".
    EXPECT_EQ(t.rowText(0), QStringLiteral("plain red xyz"));
    const TerminalCell p = t.cell(0, 0);
    EXPECT_EQ(p.fg, t.palette().foreground);
    EXPECT_TRUE(p.has(TerminalCell::defaultBackground));
    const TerminalCell r = t.cell(0, 6);
    EXPECT_TRUE(r.has(TerminalCell::bold));
    // Bold with a basic colour shows its bright form.
    EXPECT_EQ(r.fg, t.palette().ansi[9]);
    // Index 196 lies in the 6×6×6 colour cube that starts at 16: 196 - 16 = 180 = 5 × 36, which is
    // full red with no green or blue.
    EXPECT_EQ(t.cell(0, 10).fg, qRgb(0xff, 0, 0));
    EXPECT_EQ(t.cell(0, 11).fg, qRgb(1, 2, 3));
    const TerminalCell z = t.cell(0, 12);
    EXPECT_TRUE(z.has(TerminalCell::underline));
    EXPECT_TRUE(z.has(TerminalCell::italic));
    EXPECT_TRUE(z.has(TerminalCell::reverse));
    // The reset after "red" ended the bold; only the attributes set since then may show.
    EXPECT_FALSE(z.has(TerminalCell::bold));
}

TEST_F(Emulator, JoinsCharactersSplitAcrossWritesAndReplacesMalformedOnes)
{
    const QByteArray text = QStringLiteral("ação 日本").toUtf8();
    // One byte per write cuts every multi-byte character, so the decoder has to keep its partial
    // state between calls.
    for (char byte : text)
        t.write(QByteArray(1, byte));
    EXPECT_EQ(t.rowText(0), QStringLiteral("ação 日本"));
    EXPECT_EQ(t.cell(0, 5).width, 2); // 日 takes two cells
    // The second cell of a wide character has width 0, so 本 starts at column 7.
    EXPECT_EQ(t.cell(0, 6).width, 0);
    // 0xff is never valid in UTF-8, and 0xc3 needs a continuation byte that "(" is not. Each
    // becomes one U+FFFD, and the "(" must not be swallowed with the broken sequence.
    t.write(QByteArrayLiteral("\r\nA\xff\xc3(B"));
    EXPECT_EQ(t.rowText(1), QStringLiteral("A\uFFFD\uFFFD(B"));
}

TEST_F(Emulator, KeepsCombiningCharactersWithTheirBase)
{
    t.write(QStringLiteral("e\u0301!").toUtf8());
    EXPECT_EQ(t.rowText(0), QStringLiteral("e\u0301!"));
    // The accent shares column 0 with its "e", so "!" is in column 1 and not 2.
    EXPECT_EQ(t.cell(0, 1).ch, U'!');
}

TEST_F(Emulator, LinesScrolledOffGoToTheScrollbackWithinItsLimit)
{
    TerminalEmulator small(50);
    for (int i = 0; i < 200; ++i)
        small.write(QStringLiteral("line %1\r\n").arg(i).toUtf8());
    EXPECT_EQ(small.scrollbackSize(), 50);
    // 200 lines and the empty row under the cursor: rows - 1 of them are still on the screen.
    const int first = 200 - (small.rows() - 1) - 50;
    EXPECT_EQ(small.text(0, 0, 1, 0), QStringLiteral("line %1").arg(first));
    EXPECT_EQ(small.rowText(0), QStringLiteral("line %1").arg(first + 50));
}

TEST_F(Emulator, WideningAfterNarrowingShowsBlanksWhereTheCutTextWas)
{
    t.write(QByteArrayLiteral("0123456789abcdef"));
    t.write(QByteArrayLiteral("\x1b[?1049h")); // the alternate screen, too
    t.write(QByteArrayLiteral("ALTERNATE-SCREEN"));
    int calls = 0;
    t.setResizeCallback([&](int c, int r) {
        ++calls;
        EXPECT_EQ(r, 24);
        EXPECT_TRUE(c == 8 || c == 80);
    });
    // Both screens lose what lies past column 8, the hidden one as well. Widening must not bring
    // back old cells.
    t.resize(8, 24);
    t.resize(80, 24);
    EXPECT_EQ(calls, 2);
    // "SCREEN" begins ten characters into its text, past the cut, so finding it here would mean
    // stale cells came back.
    EXPECT_FALSE(t.rowText(0).contains(QStringLiteral("SCREEN")));
    t.write(QByteArrayLiteral("\x1b[?1049l"));
    EXPECT_EQ(t.rowText(0), QStringLiteral("01234567"));
}

TEST_F(Emulator, ReportsTitleAndFolder)
{
    QSignalSpy titles(&t, &TerminalEmulator::titleChanged);
    QSignalSpy folders(&t, &TerminalEmulator::folderChanged);
    t.write(QByteArrayLiteral("\x1b]0;vim notes\x07"));
    EXPECT_EQ(t.title(), QStringLiteral("vim notes"));
    t.write(QByteArrayLiteral("\x1b]7;file://host/home/ana/meu%20site\x1b\\"));
    EXPECT_EQ(t.folder(), QStringLiteral("/home/ana/meu site"));
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(folders.count(), 1);
}

TEST_F(Emulator, AnswersStatusQueriesThroughTheOutput)
{
    t.write(QByteArrayLiteral("ab\x1b[6n"));
    // After "ab" the cursor is at column 2 counted from 0; the report counts from 1, hence 1;3.
    EXPECT_EQ(sent, QByteArrayLiteral("\x1b[1;3R"));
}

TEST_F(Emulator, SurvivesHostileSequences)
{
    // All entries go to the same emulator, so what one leaves open meets the next. The list ending
    // in "9;" is continued by the entry after it, which takes the argument count past the limit
    // only across two writes.
    const QByteArray nasty[] = {
        QByteArrayLiteral("\x1b[99999999;99999999H"),
        QByteArrayLiteral("\x1b[8;99999;99999t"),
        QByteArrayLiteral("\x1b[4294967296A\x1b[-5B\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;m"),
        QByteArrayLiteral(
            "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H\x1b[1:2:3:4:5:6:7:8:9:1:1:1:1:1:1:1:1:1m"),
        QByteArrayLiteral("\x1b[1;2;3;4;5;6;7;8;9;"),
        QByteArrayLiteral("10;11;12;13;14;15;16;17;18;19;20;21m"),
        QByteArrayLiteral("\x1b]0;") + QByteArray(100000, 'x') + QByteArrayLiteral("\x07"),
        QByteArrayLiteral("\x1bP") + QByteArray(100000, 'q'),
        QByteArrayLiteral("\x1b[?1049h\x1b[?1049h\x1b[?1049l\x1b[?1049l\x1b[?1049l"),
        QByteArray(10000, 'w'),
    };
    for (const QByteArray& bytes : nasty)
        t.write(bytes);
    t.write(QByteArrayLiteral("\x1b\\\x1b[0m\x1b[H\x1b[2Jok"));
    EXPECT_EQ(t.rowText(0), QStringLiteral("ok"));
    // The request to resize the window to 99999 by 99999 must have had no effect.
    EXPECT_EQ(t.columns(), 80);
    EXPECT_EQ(t.rows(), 24);
}

TEST(EmulatorRepeat, DrawsTheLastGlyphAgainAndNeverSpinsWithoutOne)
{
    // libvterm repeats the last glyph by its width, for ever when that is 0: with nothing
    // drawn yet, after a zero-width character, or after text it did not draw (a title, a
    // charset designation, lines skipped by the fast scroll). A regression hangs here.
    QByteArray skipped = "\r\n";
    // Lines of 79 characters do not wrap at 80 columns, and 80 of them are more than a screenful,
    // which lets the fast scroll pass some by without drawing.
    for (int i = 0; i < 80; ++i)
        skipped += QByteArray(79, 'x') + "\r\n";
    // Some literals are broken after an escape because C++ takes every following hex digit into
    // it: "\x07a" would be a single character. A repeat count adds to the glyph already there, so
    // "a" with 3 gives "aaaa".
    const struct {
        QList<QByteArray> writes;
        QString row; // the last row with text, or its end when it starts with "…"
    } cases[] = {
        { { "a\x1b[3b" }, QStringLiteral("aaaa") },
        { { "x\x1b[", "2b" }, QStringLiteral("xxx") },
        { { QStringLiteral("─\x1b[4b").toUtf8() }, QStringLiteral("─────") },
        { { "\x1b]0;titulo\x07"
            "a\x1b[2b" },
            QStringLiteral("aaa") },
        { { "\x1b[5bok" }, QStringLiteral("ok") },
        { { "\x1b(B\x1b[5bok" }, QStringLiteral("ok") },
        { { "\x1b]0;titulo\x07\x1b[5bok" }, QStringLiteral("ok") },
        { { "\x1b]0;t\x1b\\\x1b[5bok" }, QStringLiteral("ok") },
        { { "\x1bPq\x1b\\\x1b[5bok" }, QStringLiteral("ok") },
        { { "\xe2\x80\x8b\x1b[5bok" }, QStringLiteral("…ok") },
        { { "a\r\n\xcc\x81\x1b[3bok" }, QStringLiteral("…ok") },
        { { "\xe1\x85\xa0\x1b[5bok" }, QStringLiteral("…ok") },
        { { "a\x1b"
            "c\x1b[5bok" },
            QStringLiteral("ok") },
        { { skipped + "\x1b[2bok" }, QStringLiteral("…ok") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writes.join("|").toStdString());
        TerminalEmulator t(100);
        // A case with two writes cuts the repeat sequence in the middle, so the last glyph has to
        // be remembered between calls.
        for (const QByteArray& bytes : c.writes)
            t.write(bytes);
        QString last;
        for (int r = 0; r < t.rows(); ++r)
            if (!t.rowText(r).trimmed().isEmpty())
                last = t.rowText(r);
        // Only the end is compared where earlier text or a zero-width character may stand before
        // "ok" in the row.
        if (c.row.startsWith(QStringLiteral("…")))
            EXPECT_TRUE(last.endsWith(c.row.mid(1))) << last.toStdString();
        else
            EXPECT_EQ(last, c.row);
    }
}

TEST_F(Emulator, LongLinesWrapIntoTheScrollback)
{
    t.write(QByteArray(10000, 'x'));
    EXPECT_EQ(t.lineCount() * 80 >= 10000, true);
    // The end is one line past the last, so this covers scrollback and screen together. The exact
    // count shows that no character was lost or doubled where the rows wrap; 10000 at 80 columns
    // fill 125 of them.
    EXPECT_EQ(t.text(0, 0, t.lineCount(), 0).count(QLatin1Char('x')), 10000);
}

TEST_F(Emulator, DamageNamesTheRowsThatChanged)
{
    // Moves to row 4, counted from 0, before the signal is connected, so this write adds no report
    // to the list.
    t.write(QByteArrayLiteral("\x1b[5;1H"));
    QList<TerminalEmulator::Damage> reports;
    QObject::connect(&t, &TerminalEmulator::changed, [&](const TerminalEmulator::Damage& d) { reports.append(d); });
    t.write(QByteArrayLiteral("hello"));
    ASSERT_EQ(reports.size(), 1);
    const TerminalEmulator::Damage d = reports.first();
    // `last` is exclusive: row 4 alone is 4 to 5. The checks leave room for one neighbouring row,
    // but not for a report of the whole screen.
    EXPECT_LE(d.first, 4);
    EXPECT_GE(d.last, 5);
    EXPECT_LE(d.last - d.first, 2);
    EXPECT_EQ(d.scrolled, 0);
    t.write(QByteArrayLiteral("\x1b[0m")); // nothing to redraw
    EXPECT_EQ(reports.size(), 1);
    // From row 4, 19 line feeds reach the bottom row 23 and the other 11 scroll. All of it must
    // arrive as one report.
    t.write(QByteArray(30, '\n'));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_GT(reports.last().scrolled, 0);
}

// `text` is what the key event carries and `bytes` what the program must receive. They differ for
// backspace, whose "\b" goes out as 0x7f, and for keys with no text at all.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    QByteArray bytes;
};

TEST_F(Emulator, EncodesKeysAsATerminalDoes)
{
    // In sequences with a modifier the number is 1 plus 1 for shift or 4 for ctrl, so shift right
    // has 2 and ctrl left 5. Alt puts an ESC before the character. The NUL of ctrl space is built
    // by length, since a literal would end at it and give an empty array.
    const KeyCase cases[] = {
        { "a", Qt::Key_A, Qt::NoModifier, "a", "a" },
        { "shift A", Qt::Key_A, Qt::ShiftModifier, "A", "A" },
        { "ç", Qt::Key_Ccedilla, Qt::NoModifier, QStringLiteral("ç"), QStringLiteral("ç").toUtf8() },
        { "enter", Qt::Key_Return, Qt::NoModifier, "\r", "\r" },
        { "backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "\x7f" },
        { "tab", Qt::Key_Tab, Qt::NoModifier, "\t", "\t" },
        { "shift tab", Qt::Key_Backtab, Qt::ShiftModifier, "", "\x1b[Z" },
        { "escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b" },
        { "up", Qt::Key_Up, Qt::NoModifier, "", "\x1b[A" },
        { "ctrl left", Qt::Key_Left, Qt::ControlModifier, "", "\x1b[1;5D" },
        { "shift right", Qt::Key_Right, Qt::ShiftModifier, "", "\x1b[1;2C" },
        { "home", Qt::Key_Home, Qt::NoModifier, "", "\x1b[H" },
        { "end", Qt::Key_End, Qt::NoModifier, "", "\x1b[F" },
        { "page up", Qt::Key_PageUp, Qt::NoModifier, "", "\x1b[5~" },
        { "delete", Qt::Key_Delete, Qt::NoModifier, "", "\x1b[3~" },
        { "f1", Qt::Key_F1, Qt::NoModifier, "", "\x1bOP" },
        { "f5", Qt::Key_F5, Qt::NoModifier, "", "\x1b[15~" },
        { "f12", Qt::Key_F12, Qt::NoModifier, "", "\x1b[24~" },
        { "ctrl c", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03" },
        { "ctrl d", Qt::Key_D, Qt::ControlModifier, "\x04", "\x04" },
        { "ctrl [", Qt::Key_BracketLeft, Qt::ControlModifier, "\x1b", "\x1b" },
        { "ctrl space", Qt::Key_Space, Qt::ControlModifier, "", QByteArray(1, '\0') },
        { "alt b", Qt::Key_B, Qt::AltModifier, "b",
            "\x1b"
            "b" },
        { "keypad 5", Qt::Key_5, Qt::KeypadModifier, "5", "5" },
        { "keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r" },
    };
    for (const KeyCase& c : cases) {
        sent.clear();
        EXPECT_TRUE(t.key(c.key, c.mods, c.text)) << c.name;
        EXPECT_EQ(sent, c.bytes) << c.name;
    }
    sent.clear();
    // A modifier pressed alone is reported as not handled and sends nothing.
    EXPECT_FALSE(t.key(Qt::Key_Shift, Qt::ShiftModifier, QString()));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(Emulator, ProgramModesChangeWhatKeysAndPastesSend)
{
    // Switches the cursor keys and the keypad to their application forms: up changes from ESC [ A
    // to ESC O A, and keypad 5 becomes ESC O u instead of a plain "5".
    t.write(QByteArrayLiteral("\x1b[?1h\x1b="));
    t.key(Qt::Key_Up, Qt::NoModifier, QString());
    EXPECT_EQ(sent, QByteArrayLiteral("\x1bOA"));
    sent.clear();
    t.key(Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    EXPECT_EQ(sent, QByteArrayLiteral("\x1bOu"));

    sent.clear();
    t.paste(QStringLiteral("a\nb"));
    // A newline is sent as the carriage return that the enter key sends.
    EXPECT_EQ(sent, QByteArrayLiteral("a\rb"));
    sent.clear();
    t.write(QByteArrayLiteral("\x1b[?2004h"));
    t.paste(QStringLiteral("rm x\x1b[201~\nreboot\n"));
    // The pasted ESC is dropped, so its "[201~" is plain text and the only real end mark is the
    // one added last. "reboot" and its line end therefore stay inside the paste.
    EXPECT_EQ(sent, QByteArrayLiteral("\x1b[200~rm x[201~\rreboot\r\x1b[201~"));
}

TEST_F(Emulator, NoEndOfPasteMarkSurvivesHoweverNested)
{
    struct PasteCase {
        const char* name;
        QString text;
        QByteArray inside; // what goes between the marks
    };
    // Cutting out whole marks would not be enough: taking ESC[201~ out of ESC[20 ESC[201~ 1~ joins
    // the rest into a new one. Dropping each ESC leaves nothing to join, while tabs and accented
    // letters pass.
    const PasteCase cases[] = {
        { "plain", QStringLiteral("a\x1b[201~b"), "a[201~b" },
        { "nested once", QStringLiteral("echo safe\x1b[20\x1b[201~1~; touch X\n"), "echo safe[20[201~1~; touch X\r" },
        { "nested twice", QStringLiteral("\x1b[2\x1b[20\x1b[201~1~01~x"), "[2[20[201~1~01~x" },
        { "start mark", QStringLiteral("\x1b[200~ls\x1b[201~"), "[200~ls[201~" },
        { "other escapes", QStringLiteral("\x1b[31mred\x1b[0m\x1b"), "[31mred[0m" },
        { "text kept", QStringLiteral("ação\tç"), "ação\tç" },
    };
    // The escapes are dropped without bracketed paste too; only the surrounding marks differ. The
    // mode stays set in the shared emulator, so each round sets it explicitly.
    for (bool bracketed : { true, false }) {
        t.write(bracketed ? QByteArrayLiteral("\x1b[?2004h") : QByteArrayLiteral("\x1b[?2004l"));
        for (const PasteCase& c : cases) {
            sent.clear();
            t.paste(c.text);
            EXPECT_EQ(sent, bracketed ? "\x1b[200~" + c.inside + "\x1b[201~" : c.inside) << c.name;
        }
    }
}

TEST_F(Emulator, MouseReportsOnlyWhenTheProgramAsks)
{
    t.mouseButton(2, 3, 1, true, Qt::NoModifier);
    t.mouseButton(2, 3, 1, false, Qt::NoModifier);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(t.mouseReporting());
    // 1000 asks for button presses and releases, 1006 for the form with decimal numbers.
    t.write(QByteArrayLiteral("\x1b[?1000h\x1b[?1006h"));
    EXPECT_TRUE(t.mouseReporting());
    t.mouseButton(2, 3, 1, true, Qt::NoModifier);
    t.mouseButton(2, 3, 1, false, Qt::NoModifier);
    // The call takes row 2, column 3 counted from 0; the report gives the column first and counts
    // from 1, hence 4;3. Button 1 is sent as 0, and the final letter is M for a press and m for a
    // release.
    EXPECT_EQ(sent, QByteArrayLiteral("\x1b[<0;4;3M\x1b[<0;4;3m"));
}

namespace {

// Every line's text and every visible cell's look, and the cursor.
void expectSameScreens(const TerminalEmulator& a, const TerminalEmulator& b)
{
    // The sizes are checked first because the loop reads both emulators with the same line index;
    // a failure here leaves the helper at once.
    ASSERT_EQ(a.lineCount(), b.lineCount());
    ASSERT_EQ(a.scrollbackSize(), b.scrollbackSize());
    EXPECT_EQ(a.cursorRow(), b.cursorRow());
    EXPECT_EQ(a.cursorColumn(), b.cursorColumn());
    for (int i = 0; i < a.lineCount(); ++i) {
        ASSERT_EQ(a.text(i, 0, i + 1, 0), b.text(i, 0, i + 1, 0)) << "line " << i;
        const TerminalLine la = a.line(i);
        const TerminalLine lb = b.line(i);
        // Lines may hold different numbers of cells, so only the columns both have are compared;
        // the text check above covers the rest. Blank cells are skipped, so a difference in their
        // colours alone does not fail.
        for (size_t c = 0; c < std::min(la.cells.size(), lb.cells.size()); ++c)
            if (la.cells[c].ch > U' ') {
                ASSERT_EQ(la.cells[c], lb.cells[c]) << "line " << i << " column " << c;
            }
    }
}

} // namespace

TEST(EmulatorFlood, PlainLinesSkippingTheScreenEndAsIfDrawn)
{
    // Lengths from 0 to 169 at 83 columns give empty lines, lines that fill one or two rows
    // exactly (83, 166) and lines that take three. The letter changes with each line, so one out
    // of place shows up.
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += QByteArray(i % 170, char('a' + i % 26)) + "\r\n";
    // Each stream puts something among the plain lines that a shortcut has to respect: pen
    // changes, a scroll region, wrapping turned off, the alternate screen, and non-ASCII text with
    // a lone carriage return.
    const QByteArray streams[] = {
        "\x1b[31mred prompt\x1b[0m $ " + lines + "tail without end",
        lines + "\x1b[1mbold\r\n" + lines + "\x1b[0m" + lines,
        "\x1b[2;10r" + lines + "\x1b[r" + lines,
        "\x1b[?7l" + lines + "\x1b[?7h" + lines,
        QByteArray("\x1b[?1049h") + lines + "\x1b[?1049l" + lines,
        lines + QStringLiteral("ação\r\n").toUtf8() + lines + "x\ry\r\n" + lines,
    };
    // 10000 lines hold any of these streams whole, at most three rows for each of 1200 lines; 50
    // makes the oldest lines drop out as well.
    for (const int scrollback : { 10000, 50 }) {
        for (const QByteArray& stream : streams) {
            // Pieces of 7 bytes cut lines and sequences at arbitrary places, while the largest
            // piece takes a whole stream in one write.
            for (const int piece : { 7, 4096, 1 << 20 }) {
                SCOPED_TRACE(testing::Message()
                    << "scrollback " << scrollback << " stream " << (&stream - streams) << " piece " << piece);
                TerminalEmulator fast(scrollback);
                TerminalEmulator plain(scrollback);
                // This one draws every line and is the reference; scrollback, size and pieces have
                // to be the same for both, so that the shortcut is the only difference.
                plain.fastScroll = false;
                fast.resize(83, 20);
                plain.resize(83, 20);
                for (qsizetype at = 0; at < stream.size(); at += piece) {
                    fast.write(stream.mid(at, piece));
                    plain.write(stream.mid(at, piece));
                }
                expectSameScreens(fast, plain);
            }
        }
    }
}
