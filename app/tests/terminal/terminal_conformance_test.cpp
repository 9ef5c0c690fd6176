// The emulator against vttest's screens and what current programs send: byte streams in,
// cells and answers out. The vttest/ files are its output for a screen, as it sent it to a
// 24×80 terminal.
#include "terminal/terminal_emulator.h"

#include <QFile>
#include <qstring_print.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

QByteArray vttestScreen(const char* name)
{
    QFile f(QStringLiteral(VTTEST_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

struct Conformance : ::testing::Test {
    TerminalEmulator t;
    QByteArray sent;
    void SetUp() override
    {
        t.setOutputCallback([this](const QByteArray& b) { sent += b; });
    }
    QString column(int c) const
    {
        QString s;
        for (int r = 0; r < t.rows(); ++r)
            s += t.line(t.scrollbackSize() + r).textAt(c);
        return s;
    }
};

} // namespace

TEST_F(Conformance, VttestAlignmentScreenFramesItsTextWithEs)
{
    // vttest 1, first screen: DECALN, then erases around a frame of E's in the middle.
    t.write(vttestScreen("decaln_frame.bin"));
    const QString stars(80, QLatin1Char('*'));
    const QString pluses = QLatin1Char('*') + QString(78, QLatin1Char('+')) + QLatin1Char('*');
    const QString side = QStringLiteral("*+") + QString(76, QLatin1Char(' ')) + QStringLiteral("+*");
    const QString edge = QStringLiteral("*+        ") + QString(60, QLatin1Char('E')) + QStringLiteral("        +*");
    const QString inside = QStringLiteral("*+        E") + QString(58, QLatin1Char(' ')) + QStringLiteral("E        +*");
    const QString expected[24] = { stars, pluses, side, side, side, side, side, side, edge, inside, {}, {}, {}, {},
        inside, edge, side, side, side, side, side, side, pluses, stars };
    for (int r = 0; r < 24; ++r) {
        SCOPED_TRACE(r);
        if (expected[r].isEmpty())
            EXPECT_EQ(t.rowText(r).left(11) + t.rowText(r).mid(69), inside.left(11) + inside.mid(69));
        else
            EXPECT_EQ(t.rowText(r), expected[r]);
    }
    EXPECT_EQ(t.rowText(10).mid(12, 29), QStringLiteral("The screen should be cleared,"));
}

TEST_F(Conformance, AlignmentFillsTheScreenResetsTheMarginsAndHomesTheCursor)
{
    t.write(QByteArray("\x1b[5;10r\x1b[?6h\x1b[3;4H\x1b[31m\x1b#8"));
    for (int r = 0; r < t.rows(); ++r)
        ASSERT_EQ(t.rowText(r), QString(80, QLatin1Char('E'))) << r;
    EXPECT_EQ(t.cursorRow(), 0);
    EXPECT_EQ(t.cursorColumn(), 0);
    // The whole screen is the scroll region again: a line feed on the last row scrolls it.
    t.write(QByteArray("\x1b[24;1H\n"));
    EXPECT_EQ(t.scrollbackSize(), 1);
    EXPECT_EQ(t.rowText(23), QString());
}

TEST_F(Conformance, FewerRowsWithTheCursorNearTheTopAndAFullScreenDoNotBreakTheNextErase)
{
    // libvterm pushes the top rows into the scrollback and moved the cursor above the screen;
    // an erase there wrote out of bounds. DECALN's full screen with the cursor home is one way.
    const QByteArray fills[] = { "\x1b#8", "\x1b[24;1Hlast\x1b[H" };
    for (const QByteArray& fill : fills) {
        SCOPED_TRACE(fill.toStdString());
        TerminalEmulator e;
        e.write(fill);
        e.resize(40, 5);
        e.write(QByteArray("\x1b[2Kx\x1b[J"));
        EXPECT_EQ(e.cursorRow(), 0);
        EXPECT_EQ(e.rowText(0), QStringLiteral("x"));
        e.resize(80, 24);
        e.write(QByteArray("\x1b[2J\x1b[1Jok"));
        EXPECT_TRUE(e.rowText(e.cursorRow()).endsWith(QStringLiteral("ok")));
    }
}

TEST_F(Conformance, VttestDoubleSizedLinesCarryTheirSize)
{
    // vttest 4, first screen: each line's last DECDWL/DECDHL/DECSWL wins, text stays.
    t.write(vttestScreen("double_size.bin"));
    const struct {
        int row;
        TerminalCell::LineSize size;
        const char* text;
    } rows[] = {
        { 6, TerminalCell::normalSize, "  This is a normal-sized line" },
        { 8, TerminalCell::doubleWidth, " This is a Double-width line" },
        { 10, TerminalCell::doubleHeightTop, " This is a Double-width-and-height line" },
        { 11, TerminalCell::doubleHeightBottom, " This is a Double-width-and-height line" },
        { 13, TerminalCell::doubleHeightTop, " This is another such line" },
        { 14, TerminalCell::doubleHeightBottom, " This is another such line" },
        { 20, TerminalCell::normalSize, "This is not a double-width line" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(t.rowText(r.row), QString::fromLatin1(r.text));
        EXPECT_EQ(t.cell(r.row, 1).lineSize(), r.size);
        EXPECT_EQ(t.line(t.scrollbackSize() + r.row).cells.at(40).lineSize(), r.size); // blanks too
    }
    // Into the scrollback with their size.
    t.write("\x1b[24;1H" + QByteArray(24, '\n'));
    EXPECT_EQ(t.line(8).cells.at(1).lineSize(), TerminalCell::doubleWidth);
    EXPECT_EQ(t.line(10).cells.at(1).lineSize(), TerminalCell::doubleHeightTop);
}

TEST_F(Conformance, ColumnSwitchClearsAndResetsTheMarginsOnlyWhenAllowed)
{
    t.write(QByteArray("abc\x1b[2;3r\x1b[?3h"));
    EXPECT_EQ(t.rowText(0), QStringLiteral("abc")); // DECSET 40 not given: nothing happens
    t.write(QByteArray("\x1b[?40h\x1b[5;5Hx\x1b[?3h"));
    for (int r = 0; r < t.rows(); ++r)
        ASSERT_EQ(t.rowText(r), QString()) << r;
    EXPECT_EQ(t.cursorRow(), 0);
    EXPECT_EQ(t.cursorColumn(), 0);
    t.write(QByteArray("\x1b[24;1Hz\n")); // the margins are gone: the whole screen scrolls
    EXPECT_EQ(t.rowText(22), QStringLiteral("z"));
    t.write(QByteArray("\x1b[1;1Hq\x1b[?3l"));
    EXPECT_EQ(t.rowText(0), QString());
}

TEST_F(Conformance, RestoringTheCursorRestoresTheCharacterSets)
{
    const struct {
        QByteArray input;
        QString row;
    } cases[] = {
        // DEC special graphics saved with the cursor comes back with it.
        { "\x1b(0\x1b" "7\x1b(B\x1b" "8qx", QStringLiteral("─│") },
        { "\x1b" "7\x1b(0\x1b" "8qx", QStringLiteral("qx") },
        // G1 shifted in (SO) when saved.
        { "\x1b)0\x0e\x1b" "7\x0f\x1b" "8q", QStringLiteral("─") },
        { "\x1b(0\x1b[?1048h\x1b(B\x1b[?1048lq", QStringLiteral("─") },
        // Split across writes.
        { "\x1b(0\x1b", QString() },
    };
    for (const auto& c : cases) {
        if (c.row.isEmpty())
            continue;
        SCOPED_TRACE(c.input.toStdString());
        TerminalEmulator e;
        e.write(c.input);
        EXPECT_EQ(e.rowText(0), c.row);
    }
    TerminalEmulator e;
    for (const char* piece : { "\x1b(", "0\x1b", "7\x1b(B\x1b", "8", "q" })
        e.write(QByteArray(piece));
    EXPECT_EQ(e.rowText(0), QStringLiteral("─"));
}

TEST_F(Conformance, CursorPositionReportCountsFromTheMarginInOriginMode)
{
    const struct {
        QByteArray input;
        QByteArray answer;
    } cases[] = {
        { "\x1b[3;4H\x1b[6n", "\x1b[3;4R" },
        { "\x1b[5;10r\x1b[?6h\x1b[3;4H\x1b[6n", "\x1b[3;4R" },
        { "\x1b[5;10r\x1b[?6h\x1b[3;4H\x1b[?6n", "\x1b[?3;4R" },
        { "\x1b[5;10r\x1b[?6h\x1b[?6l\x1b[3;4H\x1b[6n", "\x1b[3;4R" },
        // Origin mode left within the same write: each report as it was asked.
        { "\x1b[5;10r\x1b[?6h\x1b[2;2H\x1b[6n\x1b[?6l\x1b[6n", "\x1b[2;2R\x1b[1;1R" },
        // A refused region is the whole screen.
        { "\x1b[9;3r\x1b[?6h\x1b[3;4H\x1b[6n", "\x1b[3;4R" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        TerminalEmulator e;
        QByteArray answer;
        e.setOutputCallback([&](const QByteArray& b) { answer += b; });
        e.write(c.input);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(Conformance, AttributesLibvtermLacksReachTheCells)
{
    using C = TerminalCell;
    const struct {
        QByteArray input; // draws "A" with the attributes
        quint16 flags; // that must be set
        quint16 clear; // that must not
        C::UnderlineStyle style;
        int underlineColor; // index + 1, 0 the text's colour
        QRgb fg; // 0: the default
    } cases[] = {
        { "\x1b[2mA", C::faint, C::bold, C::single, 0, 0 },
        { "\x1b[1;2mA", C::faint | C::bold, 0, C::single, 0, 0 },
        { "\x1b[2m\x1b[22mA", 0, C::faint | C::bold, C::single, 0, 0 },
        { "\x1b[2m\x1b[mA", 0, C::faint, C::single, 0, 0 },
        { "\x1b[8mA", C::conceal, 0, C::single, 0, 0 },
        { "\x1b[8;28mA", 0, C::conceal, C::single, 0, 0 },
        { "\x1b[53mA", C::overline, 0, C::single, 0, 0 },
        { "\x1b[53;55mA", 0, C::overline, C::single, 0, 0 },
        { "\x1b[5mA", C::blink, 0, C::single, 0, 0 },
        { "\x1b[4mA", C::underline, 0, C::single, 0, 0 },
        { "\x1b[21mA", C::underline, 0, C::doubled, 0, 0 },
        { "\x1b[4:2mA", C::underline, 0, C::doubled, 0, 0 },
        { "\x1b[4:3mA", C::underline, 0, C::curly, 0, 0 },
        { "\x1b[4:4mA", C::underline, 0, C::dotted, 0, 0 },
        { "\x1b[4:5mA", C::underline, 0, C::dashed, 0, 0 },
        { "\x1b[4:5m\x1b[4mA", C::underline, 0, C::single, 0, 0 },
        { "\x1b[4:4m\x1b[24mA", 0, C::underline, C::single, 0, 0 },
        { "\x1b[4:3;58:5:196mA", C::underline, 0, C::curly, 197, 0 },
        { "\x1b[4;58;5;33mA", C::underline, C::blink | C::bold, C::single, 34, 0 },
        { "\x1b[4;58:2::255:0:0mA", C::underline, 0, C::single, 197, 0 },
        { "\x1b[4;58;2;255;0;0mA", C::underline, C::faint | C::bold, C::single, 197, 0 },
        { "\x1b[58;2;255;0;0;4mA", C::underline, C::faint | C::bold, C::single, 197, 0 },
        { "\x1b[4;58:5:196;59mA", C::underline, 0, C::single, 0, 0 },
        // Colours' own arguments are no attributes: 2 and 5 here are not faint or blink.
        { "\x1b[38;5;2mA", 0, C::faint, C::single, 0, 0xFF0DBC79 },
        { "\x1b[38;2;5;8;53mA", 0, C::blink | C::conceal | C::overline, C::single, 0, qRgb(5, 8, 53) },
        { "\x1b[38:5:2;2mA", C::faint, 0, C::single, 0, 0xFF0DBC79 },
        // Fonts are not drawn: they cannot change the extras.
        { "\x1b[2;11mA", C::faint, 0, C::single, 0, 0 },
        { "\x1b[11mA", 0, C::faint | C::conceal | C::overline, C::single, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        TerminalEmulator e;
        e.write(c.input);
        const TerminalCell a = e.cell(0, 0);
        EXPECT_EQ(a.ch, U'A');
        EXPECT_EQ(a.flags & c.flags, c.flags);
        EXPECT_EQ(a.flags & c.clear, 0);
        if (a.has(C::underline))
            EXPECT_EQ(a.underlineStyle(), c.style);
        EXPECT_EQ(a.underlineColor, c.underlineColor);
        EXPECT_EQ(a.fg, c.fg ? c.fg : e.palette().foreground);
    }
}

TEST_F(Conformance, ExtrasStayWithTheirCellsThroughScrollingSavingAndManyPens)
{
    t.write(QByteArray("\x1b[2mf\x1b[0m\x1b[53mo\x1b[0m"));
    // Ten other pens in use meanwhile: the first two keep their look on screen... until
    // their slot is taken, the scrollback keeps them for good.
    t.write(QByteArray("\r\n"));
    t.write(QByteArray(30, '\n'));
    EXPECT_TRUE(t.line(0).cells.at(0).has(TerminalCell::faint));
    EXPECT_TRUE(t.line(0).cells.at(1).has(TerminalCell::overline));
    EXPECT_FALSE(t.line(0).cells.at(1).has(TerminalCell::faint));
    for (int i = 0; i < 12; ++i)
        t.write("\x1b[4;58:5:" + QByteArray::number(i + 20) + "mx");
    t.write(QByteArray("\x1b[0m"));
    EXPECT_TRUE(t.line(0).cells.at(0).has(TerminalCell::faint));
    // DECSC/DECRC keep the extras with the pen.
    t.write(QByteArray("\r\n\x1b[8m\x1b" "7\x1b[0m\x1b" "8h\x1b[28mv"));
    const int row = t.cursorRow();
    EXPECT_TRUE(t.cell(row, 0).has(TerminalCell::conceal));
    EXPECT_FALSE(t.cell(row, 1).has(TerminalCell::conceal));
}

TEST_F(Conformance, CursorShapeFollowsTheProgram)
{
    using S = TerminalEmulator::CursorShape;
    EXPECT_EQ(t.cursorShape(), S::block);
    EXPECT_FALSE(t.cursorBlinks());
    const struct {
        QByteArray input;
        S shape;
        bool blinks;
    } cases[] = {
        { "\x1b[5 q", S::bar, true }, // vim's insert mode
        { "\x1b[6 q", S::bar, false },
        { "\x1b[3 q", S::underline, true },
        { "\x1b[4 q", S::underline, false },
        { "\x1b[1 q", S::block, true },
        { "\x1b[2 q", S::block, false },
        { "\x1b[5 q\x1b" "c", S::block, false }, // a reset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        t.write(c.input);
        EXPECT_EQ(t.cursorShape(), c.shape);
        EXPECT_EQ(t.cursorBlinks(), c.blinks);
    }
}

TEST_F(Conformance, TheBellIsSignalledOncePerWrite)
{
    QSignalSpy bell(&t, &TerminalEmulator::bell);
    t.write(QByteArray("a\x07"));
    EXPECT_EQ(bell.count(), 1);
    t.write(QByteArray("\x1b]0;title\x07"));
    EXPECT_EQ(bell.count(), 1); // the end of a title is no bell
    t.write(QByteArray("\x07\x07"));
    EXPECT_EQ(bell.count(), 2);
}
