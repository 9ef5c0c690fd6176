// What the view draws for attributes, box drawing, line sizes, combining marks, the cursor's
// shape, blinking and the bell: bytes written into a session's emulator, pixels read back.
#include "terminal_test_env.h"
#include "test_support.h"

#include "terminal/terminal_emulator.h"
#include "terminal/widgets/terminal_view.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

using namespace pellara;
using namespace pellara::test;

namespace {

const QColor background(0x1E, 0x1E, 0x1E);
const QColor foreground(0xCC, 0xCC, 0xCC);

struct Drawing : ::testing::Test {
    ShellEnv env;
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<TerminalView> view;
    void SetUp() override
    {
        // A "shell" that prints nothing: the screen holds only what the test writes.
        const QString script = env.script("quiet.sh", "#!/bin/sh\nexec sleep 100\n");
        ASSERT_FALSE(script.isEmpty());
        qputenv("SHELL", script.toUtf8());
        session = std::make_unique<TerminalSession>(env.home.path());
        view = std::make_unique<TerminalView>(session.get());
        view->resize(640, 320);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return session->terminal().columns() < 80; }, 20000));
    }
    void write(const QByteArray& bytes) { session->terminal().write(bytes); }
    QImage grab() const { return view->viewport()->grab().toImage(); }
    // The pixel rectangle of cells [col, col + n) × [row, row + rows).
    QRect cells(int row, int col, int n = 1, int rows = 1) const
    {
        const QSizeF c = view->cellSize();
        const int x0 = int(std::lround(TerminalView::padLeft + col * c.width()));
        const int x1 = int(std::lround(TerminalView::padLeft + (col + n) * c.width()));
        return QRect(x0, TerminalView::padTop + row * int(c.height()), x1 - x0, rows * int(c.height()));
    }
    static int count(const QImage& image, const QRect& r, const std::function<bool(QColor)>& match)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += match(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    static int inked(const QImage& image, const QRect& r)
    {
        return count(image, r, [](QColor c) { return c != background; });
    }
};

} // namespace

TEST_F(Drawing, BoxLinesJoinAcrossCellsAndRowsAndBlocksFillTheirCell)
{
    write(QStringLiteral("┌──╥─┐\r\n│  ║ │\r\n└──╨─┘\r\n█▀▐").toUtf8());
    const QImage image = grab();
    // The top line: one unbroken run of pixels from the first cell's middle to the last's.
    const QRect corner = cells(0, 0), last = cells(0, 5);
    int lineY = -1;
    for (int y = corner.top(); y <= corner.bottom() && lineY < 0; ++y)
        if (image.pixelColor(corner.right(), y) != background)
            lineY = y;
    ASSERT_GE(lineY, 0);
    for (int x = corner.center().x() + 1; x < last.center().x(); ++x)
        ASSERT_NE(image.pixelColor(x, lineY), background) << x;
    // The left line: unbroken from the top row's middle to the bottom row's.
    int lineX = -1;
    for (int x = corner.left(); x <= corner.right() && lineX < 0; ++x)
        if (image.pixelColor(x, corner.bottom()) != background)
            lineX = x;
    ASSERT_GE(lineX, 0);
    for (int y = corner.center().y() + 1; y < cells(2, 0).center().y(); ++y)
        ASSERT_NE(image.pixelColor(lineX, y), background) << y;
    // The double vertical line: two columns of pixels through the middle row.
    const QRect middle = cells(1, 3);
    std::set<int> columns;
    for (int x = middle.left(); x <= middle.right(); ++x)
        if (image.pixelColor(x, middle.top()) != background && image.pixelColor(x, middle.bottom()) != background)
            columns.insert(x);
    EXPECT_GE(columns.size(), 2u);
    EXPECT_LT(columns.size(), size_t(middle.width()));
    // A dashed line leaves gaps in each cell.
    write(QStringLiteral("\r\n┄┄┄").toUtf8());
    const QImage dashed = grab();
    const QRect dashes = cells(4, 0, 3);
    int dashY = -1, most = 0;
    for (int y = dashes.top(); y <= dashes.bottom(); ++y)
        if (const int n = inked(dashed, QRect(dashes.left(), y, dashes.width(), 1)); n > most) {
            most = n;
            dashY = y;
        }
    ASSERT_GE(dashY, 0);
    EXPECT_LT(most, dashes.width() * 3 / 4);
    EXPECT_GT(most, dashes.width() / 3);
    // Blocks: the full one covers its cell, the halves their half.
    const QRect full = cells(3, 0), upper = cells(3, 1), right = cells(3, 2);
    EXPECT_EQ(count(image, full, [](QColor c) { return c == foreground; }), full.width() * full.height());
    EXPECT_EQ(inked(image, upper.adjusted(0, 0, 0, -upper.height() / 2)), upper.width() * (upper.height() / 2));
    EXPECT_EQ(inked(image, upper.adjusted(0, upper.height() / 2 + 1, 0, 0)), 0);
    EXPECT_EQ(inked(image, right.adjusted(0, 0, -right.width() / 2 - 1, 0)), 0);
}

TEST_F(Drawing, CombiningMarksSitOnTheirLetter)
{
    write(QStringLiteral("\x1b[?25le\u0301e\u0301 x\r\nA\u0308").toUtf8());
    const QImage image = grab();
    // Both accented letters inked in their own cells, the blank cell after them untouched.
    EXPECT_GT(inked(image, cells(0, 0)), 0);
    EXPECT_GT(inked(image, cells(0, 1)), 0);
    EXPECT_EQ(inked(image, cells(0, 2)), 0);
    EXPECT_EQ(inked(image, cells(1, 1, 3)), 0);
    // The accent above the e: ink in the cell's upper part, where a bare e has none.
    write(QByteArray("\r\ne"));
    const QImage bare = grab();
    const QRect accented = cells(0, 0), plain = cells(2, 0);
    const int upperHalf = accented.height() / 3;
    EXPECT_GT(inked(image, accented.adjusted(0, 0, 0, -2 * upperHalf)),
        inked(bare, plain.adjusted(0, 0, 0, -2 * upperHalf)));
}

TEST_F(Drawing, AttributesChangeWhatIsDrawn)
{
    write(QByteArray("\x1b[8mSECRET\x1b[0m\r\n"
                     "\x1b[2mMMMM\x1b[0m MMMM\r\n"
                     "\x1b[53m    \x1b[0m\r\n"
                     "\x1b[4;58:5:196m    \x1b[0m\r\n"
                     "\x1b[4:3m    \x1b[0m \x1b[4m    \x1b[0m"));
    const QImage image = grab();
    EXPECT_EQ(inked(image, cells(0, 0, 6)), 0); // concealed
    // Faint: the same letters, never the full foreground.
    const auto full = [](QColor c) { return c == foreground; };
    EXPECT_GT(inked(image, cells(1, 0, 4)), 0);
    EXPECT_EQ(count(image, cells(1, 0, 4), full), 0);
    EXPECT_GT(count(image, cells(1, 5, 4), full), 0);
    // Overline: the cells' top pixel row.
    const QRect over = cells(2, 0, 4);
    EXPECT_EQ(inked(image, QRect(over.left(), over.top(), over.width(), 1)), over.width());
    // A coloured underline in xterm colour 196.
    EXPECT_GT(count(image, cells(3, 0, 4), [](QColor c) { return c == QColor(0xff, 0, 0); }), 0);
    // Curly: its ink spreads over more pixel rows than a straight underline's.
    const auto rowsInked = [&](const QRect& r) {
        std::set<int> ys;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) != background)
                    ys.insert(y);
        return ys.size();
    };
    EXPECT_GT(rowsInked(cells(4, 0, 4)), rowsInked(cells(4, 5, 4)) + 1);
}

TEST_F(Drawing, DoubleSizedLinesAreDrawnScaled)
{
    write(QByteArray("MM\r\n\x1b#6MM\r\n\x1b#3MM\r\n\x1b#4MM"));
    const QImage image = grab();
    EXPECT_EQ(inked(image, cells(0, 2, 2)), 0);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_GT(inked(image, cells(row, 2, 2)), 0); // the second M, twice as wide
    }
    // Letters twice as tall: the top half reaches its row's last pixel rows, the bottom half
    // its first, where letters of the usual height leave the cell blank.
    const auto band = [&](int row, bool top) {
        const QRect r = cells(row, 0, 4);
        return inked(image, top ? QRect(r.left(), r.top(), r.width(), 2) : QRect(r.left(), r.bottom() - 1, r.width(), 2));
    };
    EXPECT_EQ(band(1, true), 0);
    EXPECT_EQ(band(1, false), 0);
    EXPECT_GT(band(2, false), 0);
    EXPECT_GT(band(3, true), 0);
}

TEST_F(Drawing, BlinkingCellsToggleOnATimerThatStopsWhenNoneAreLeft)
{
    auto* timer = view->findChild<QTimer*>(QStringLiteral("terminalBlink"));
    ASSERT_TRUE(timer);
    write(QByteArray("\x1b[5mBLINK\x1b[0m still"));
    const QImage on = grab();
    EXPECT_TRUE(timer->isActive());
    ASSERT_GT(inked(on, cells(0, 0, 5)), 0);
    ASSERT_TRUE(waitUntil([&] { return inked(grab(), cells(0, 0, 5)) == 0; }, 5000));
    EXPECT_GT(inked(grab(), cells(0, 6, 5)), 0); // text without blink stays
    write(QByteArray("\x1b[2J"));
    ASSERT_TRUE(waitUntil([&] {
        (void)grab();
        return !timer->isActive();
    }, 5000));
}

TEST_F(Drawing, CursorTakesTheShapeTheProgramAsksFor)
{
    const QRect at = cells(0, 0);
    const QPoint middle = at.center();
    const QPoint bottomMiddle(middle.x(), at.bottom());
    const QPoint leftMiddle(at.left(), middle.y());
    write(QByteArray("\x1b[4 q"));
    QImage image = grab();
    EXPECT_NE(image.pixelColor(bottomMiddle), background);
    EXPECT_EQ(image.pixelColor(middle), background);
    EXPECT_EQ(image.pixelColor(leftMiddle), background);
    write(QByteArray("\x1b[6 q"));
    image = grab();
    EXPECT_NE(image.pixelColor(leftMiddle), background);
    EXPECT_EQ(image.pixelColor(middle), background);
}

TEST_F(Drawing, TheBellFlashesTheViewBriefly)
{
    auto* timer = view->findChild<QTimer*>(QStringLiteral("terminalBell"));
    ASSERT_TRUE(timer);
    const QPoint empty = cells(5, 10).center();
    EXPECT_EQ(grab().pixelColor(empty), background);
    write(QByteArray("\x07"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_NE(grab().pixelColor(empty), background);
    ASSERT_TRUE(waitUntil([&] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(grab().pixelColor(empty), background);
}
