// Search in the scrollback, links in the text and marked with OSC 8, and the font size kept
// in the settings: byte streams into the emulator model, matches and links out.
#include "terminal/scrollback_search.h"
#include "terminal/terminal_emulator.h"
#include "terminal/terminal_font.h"
#include "terminal/terminal_links.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Feeds bytes to a TerminalEmulator of a chosen size and reads back positions, with no window or
// shell involved. Narrow screens make text wrap and small ones push it into the scrollback, so
// matches and links are checked over row ends and after lines have moved. Line numbers count from
// the oldest line kept, which makes scrollbackSize() the index of the screen's first row. The font
// tests at the end stand apart and use a settings file and the system's font list.
TerminalEmulator& narrow(TerminalEmulator& t, int columns = 20, int rows = 5)
{
    t.resize(columns, rows);
    return t;
}

QString textOf(const TerminalEmulator& t, const TerminalRange& r)
{
    // The end of a range is exclusive. Row breaks are removed so that text wrapped over two rows
    // compares equal to the unbroken word.
    return t.text(r.from.line, r.from.column, r.to.line, r.to.column).remove(QLatin1Char('\n'));
}

// The line index of the first line holding `text`.
int lineWith(const TerminalEmulator& t, const QString& text)
{
    // From column 0 of one line to column 0 of the next is exactly one row, so a text split by
    // wrapping is not found here.
    for (int l = 0; l < t.lineCount(); ++l)
        if (t.text(l, 0, l + 1, 0).contains(text))
            return l;
    return -1;
}

} // namespace

TEST(ScrollbackSearch, FindsEveryMatchAnyCaseAcrossWrappedRows)
{
    TerminalEmulator t(100);
    narrow(t);
    // 8 lines on a 5-row screen: the first ones are in the scrollback. The last line wraps
    // "needle" over two rows.
    t.write("Needle one\r\nplain\r\nsecond NEEDLE\r\nx\r\ny\r\nz\r\nw\r\n" + QByteArray(17, '.') + "needle\r\n");
    ScrollbackSearch search;
    search.setNeedle(QStringLiteral("needle"));
    // The needle alone finds nothing: refresh reads the emulator, so it follows each new needle
    // and each new output.
    search.refresh(t);
    ASSERT_EQ(search.matches().size(), 3u);
    EXPECT_EQ(textOf(t, search.matches()[0]), QStringLiteral("Needle"));
    EXPECT_EQ(search.matches()[0].from.line, 0);
    EXPECT_EQ(textOf(t, search.matches()[1]), QStringLiteral("NEEDLE"));
    // After 17 dots a 20-column row has room for "nee" in columns 17 to 19. "dle" fills columns 0
    // to 2 of the next row, so the exclusive end is column 3.
    const TerminalRange wrapped = search.matches()[2];
    EXPECT_EQ(wrapped.to.line, wrapped.from.line + 1);
    EXPECT_EQ(wrapped.from.column, 17);
    EXPECT_EQ(wrapped.to.column, 3);
    EXPECT_TRUE(search.inMatch({ wrapped.to.line, 2 }));
    EXPECT_FALSE(search.inMatch({ wrapped.to.line, 3 }));

    // Starts at the last match (nearest the prompt); next goes up, previous down, both wrap.
    EXPECT_EQ(search.currentIndex(), 2);
    // Going up lowers the index: 2 to 1 here, then 0, then round to 2 again. previous from 2 wraps
    // forward to 0.
    search.next();
    EXPECT_EQ(search.currentIndex(), 1);
    search.next();
    search.next();
    EXPECT_EQ(search.currentIndex(), 2);
    search.previous();
    EXPECT_EQ(search.currentIndex(), 0);

    // New output keeps the current match; no match, no current one.
    search.next();
    // The step above wrapped from 0 to 2. The new line adds a match at index 3, and the current
    // one stays at 2 instead of jumping to the newest.
    t.write(QByteArray("needle again\r\n"));
    search.refresh(t);
    EXPECT_EQ(search.matches().size(), 4u);
    EXPECT_EQ(search.currentIndex(), 2);
    search.setNeedle(QStringLiteral("absent"));
    search.refresh(t);
    EXPECT_TRUE(search.matches().empty());
    EXPECT_FALSE(search.current());
}

TEST(TerminalLinks, FindsAddressesInTheTextAndOnlyOpenableOnes)
{
    // Closing punctuation is left out of an address, but the bracket in X_(y) stays because it is
    // opened inside the address. Other schemes, a file address naming another host and an http
    // address without a host give no link.
    const struct {
        const char* text;
        const char* link; // "" for none
    } cases[] = {
        { "veja https://example.com/a?b=1&c=2.", "https://example.com/a?b=1&c=2" },
        { "(http://example.org/wiki/X_(y))", "http://example.org/wiki/X_(y)" },
        { "[docs](https://example.com/d)", "https://example.com/d" },
        { "open file:///tmp/relatorio.txt now", "file:///tmp/relatorio.txt" },
        { "'https://example.com/q'", "https://example.com/q" },
        { "ssh://host/run javascript:alert(1) ftp://x.org/f", "" },
        { "file://other-host/etc/passwd", "" },
        { "http:// nothing", "" },
    };
    for (const auto& c : cases) {
        TerminalEmulator t(100);
        // Sixty columns hold the longest of these texts in one row, so wrapping plays no part
        // here.
        narrow(t, 60);
        t.write(QByteArray(c.text));
        const LogicalLine line = logicalLineAt(t, t.scrollbackSize());
        const std::vector<TerminalLink> links = linksIn(line);
        if (*c.link == 0) {
            EXPECT_TRUE(links.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(links.size(), 1u) << c.text;
        EXPECT_EQ(links[0].url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.link)) << c.text;
        // The address and its range are checked apart: the range must cover exactly the characters
        // shown, without the punctuation around them.
        EXPECT_EQ(textOf(t, links[0].range), QString::fromLatin1(c.link)) << c.text;
    }
}

TEST(TerminalLinks, AnAddressWrappedOverRowsIsOneLink)
{
    TerminalEmulator t(100);
    narrow(t);
    t.write(QByteArray("log: https://example.com/a/very/long/path end"));
    const int first = t.scrollbackSize();
    // One point lies in the first row and one in the second, and both must give the whole address.
    // It starts at column 5 and is 36 characters long, so it ends before offset 41, which is row
    // 2, column 1 at 20 columns.
    for (const TerminalPoint at : { TerminalPoint { first, 6 }, TerminalPoint { first + 1, 5 } }) {
        const std::optional<TerminalLink> link = linkAt(t, at);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->url, QUrl(QStringLiteral("https://example.com/a/very/long/path")));
        EXPECT_EQ(link->range.from, (TerminalPoint { first, 5 }));
        EXPECT_EQ(link->range.to, (TerminalPoint { first + 2, 1 }));
    }
    EXPECT_FALSE(linkAt(t, { first, 2 }));
    // Column 3 of the third row is inside the word "end", past the address.
    EXPECT_FALSE(linkAt(t, { first + 2, 3 }));
}

TEST(TerminalLinks, KeepsOsc8HyperlinksWhileTheirTextShows)
{
    // Six lines of scrollback and three rows keep nine lines, few enough for the writes below to
    // push old ones out.
    TerminalEmulator t(6);
    narrow(t, 40, 3);
    t.write(QByteArray("1\r\n2\r\n3\r\n4\r\n"));
    // Both ways of ending an OSC sequence are used, ESC backslash and BEL. On screen "o manual"
    // takes columns 4 to 11 and "isto" columns 15 to 18.
    t.write(QByteArray("ver \x1b]8;id=1;https://example.com/docs\x1b\\o manual\x1b]8;;\x1b\\ e \x1b]8;;x-run:calc\x07isto\x1b]8;;\x07\r\n"));
    const int line = lineWith(t, QStringLiteral("o manual"));
    const std::optional<TerminalLink> link = linkAt(t, { line, 6 });
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, QUrl(QStringLiteral("https://example.com/docs")));
    EXPECT_EQ(textOf(t, link->range), QStringLiteral("o manual"));
    EXPECT_FALSE(linkAt(t, { line, 2 })); // before it
    EXPECT_FALSE(linkAt(t, { line, 14 })); // after it
    EXPECT_FALSE(linkAt(t, { line, 16 })); // a scheme that could start a program
    EXPECT_TRUE(t.hyperlinkAt(line, 16)); // kept, only never opened

    // Lines leaving the scrollback do not move it.
    t.write(QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n"));
    // Eleven lines have now been written and nine are kept, so two left at the top and the marked
    // line went from index 4 to 2. Its link must have moved with it.
    const int moved = lineWith(t, QStringLiteral("o manual"));
    ASSERT_GE(moved, 0);
    ASSERT_LT(moved, line);
    ASSERT_TRUE(linkAt(t, { moved, 6 }));

    // Text written over the cells takes the link away.
    t.write(QByteArray("\x1b[H\x1b]8;;https://example.com/new\x1b\\novo\x1b]8;;\x1b\\\x1b[K\r\n"));
    // ESC [ H put the cursor on the screen's first row, so "novo" stands at this index in columns
    // 0 to 3.
    const int again = t.scrollbackSize();
    ASSERT_TRUE(linkAt(t, { again, 1 }));
    // "nada" covers the same four cells, so column 1 holds text again but no longer a link.
    t.write(QByteArray("\x1b[H\x1b[2Jnada"));
    EXPECT_FALSE(linkAt(t, { again, 1 }));
}

TEST(TerminalFont, SizeIsBoundedAndRememberedAcrossRestarts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    {
        // Each block stands for one run of the program: the object is gone before the next one
        // reads the same file.
        TerminalFontSize size(file);
        EXPECT_EQ(size.pointSize(), TerminalFontSize::defaultSize);
        int changes = 0;
        QObject::connect(&size, &TerminalFontSize::changed, [&] { ++changes; });
        size.zoomIn();
        size.zoomIn();
        EXPECT_EQ(size.pointSize(), TerminalFontSize::defaultSize + 2);
        EXPECT_EQ(changes, 2);
    }
    {
        TerminalFontSize size(file);
        EXPECT_EQ(size.pointSize(), TerminalFontSize::defaultSize + 2);
        for (int i = 0; i < 100; ++i)
            size.zoomOut();
        EXPECT_EQ(size.pointSize(), TerminalFontSize::minSize);
        // Sizes far out of range are clamped to the limit and not refused.
        size.setPointSize(1e9);
        EXPECT_EQ(size.pointSize(), TerminalFontSize::maxSize);
        size.reset();
    }
    // The reset in the block above was saved too, so a third start reads the default and not the
    // largest size.
    EXPECT_EQ(TerminalFontSize(file).pointSize(), TerminalFontSize::defaultSize);
}

TEST(TerminalFont, DesktopMonospaceComesFirstThenLinuxFamilies)
{
    const QStringList families = terminalFontFamilies();
    ASSERT_GE(families.size(), 4);
    EXPECT_EQ(families.first(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // indexOf gives -1 for a missing name. The first family is checked to be present, so each
    // comparison after it also fails if the later family is missing.
    const auto at = [&](const char* name) { return families.indexOf(QString::fromLatin1(name)); };
    EXPECT_GE(at("DejaVu Sans Mono"), 0);
    EXPECT_LT(at("DejaVu Sans Mono"), at("Noto Sans Mono"));
    EXPECT_LT(at("Noto Sans Mono"), at("Liberation Mono"));
    EXPECT_EQ(terminalFont(13).families(), families);
    EXPECT_EQ(terminalFont(13).pointSizeF(), 13);
}
