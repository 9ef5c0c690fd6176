// The view's keys and pointer over a real session: zoom keys re-laying out every view, the
// search bar, triple click, Ctrl+click on links, and wheel notches turned into mouse reports.
#include "terminal_test_env.h"
#include "test_support.h"

#include "terminal/terminal_emulator.h"
#include "terminal/terminal_font.h"
#include "terminal/widgets/terminal_search_bar.h"
#include "terminal/widgets/terminal_view.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// The URLs the desktop was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // In the order the links were opened, which the test compares along with the addresses.
    QList<QUrl> opened;
    // QDesktopServices calls a handler by its method name through the meta-object, so this has to
    // stay invokable and keep the name "open" given to setUrlHandler.
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

// A session whose shell prints `output` and waits; a view of it on screen.
struct Shown {
    // Members are destroyed in reverse order: the view goes before the session and the font size
    // it points to, and the environment is restored last. Keep the order when adding one.
    ShellEnv env;
    QTemporaryDir settings;
    TerminalFontSize fontSize { settings.filePath("settings.ini") };
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<TerminalView> view;

    explicit Shown(const QByteArray& output, QSize size = { 600, 300 })
    {
        // `output` lands inside a single-quoted printf format, so its backslash escapes are
        // expanded by the shell's printf, a % needs an argument, and a single quote ends the
        // string. "ready" is printed after it, so once ready() holds, the output has arrived too.
        // The sleep keeps the session alive without a prompt.
        const QString script
            = env.script("show.sh", "#!/bin/sh\nprintf '" + output + "'\nprintf 'ready'\nexec sleep 100\n");
        // Has to come before the session is made, so that the script is what it starts.
        qputenv("SHELL", script.toUtf8());
        session = std::make_unique<TerminalSession>(env.home.path());
        view = std::make_unique<TerminalView>(session.get());
        view->setFontSize(&fontSize);
        view->resize(size);
        view->show();
    }
    bool ready() { return waitForText(*session, QStringLiteral("ready")); }
    TerminalEmulator& terminal() { return session->terminal(); }
    // The centre of a cell on the screen, in the viewport.
    QPoint at(int row, int column) const
    {
        // Half a cell is added both ways to land in the middle: row 0, column 0 gives the padding
        // plus half a cell, clear of rounding at the cell's edges.
        const QSizeF cell = view->cellSize();
        return QPointF(TerminalView::padLeft + (column + 0.5) * cell.width(),
            TerminalView::padTop + (row + 0.5) * cell.height())
            .toPoint();
    }
    int screenRowOf(const QString& text)
    {
        // Looks at one row at a time, so text split by a wrap is not found. The first match from
        // the top wins, and -1 means none.
        for (int r = 0; r < terminal().rows(); ++r)
            if (terminal().rowText(r).contains(text))
                return r;
        return -1;
    }
};

void wheel(QWidget* target, QPoint pos, int delta)
{
    // The movement is given as an angle only, with no pixel delta. Qt counts 120 to a notch,
    // positive away from the user.
    QWheelEvent e(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

TEST(TerminalViewInput, ZoomKeysResizeEveryViewAndThePty)
{
    Shown a("");
    ASSERT_TRUE(a.ready());
    // A second session and view following the same size.
    TerminalSession other(a.env.home.path());
    TerminalView second(&other);
    second.setFontSize(&a.fontSize);
    second.resize(600, 300);
    second.show();
    // Fewer than 80 columns shows that the view's size has reached the emulator. Without the wait,
    // the column count kept below could be one from before the layout.
    ASSERT_TRUE(waitUntil([&] { return a.terminal().columns() < 80 && other.terminal().columns() < 80; }));
    const int columns = a.terminal().columns();
    const QSizeF cell = a.view->cellSize();

    // Two ways of typing the zoom-in key, each worth one point: together they give the default
    // plus 2.
    QTest::keyClick(a.view.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(a.view.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(a.fontSize.pointSize(), TerminalFontSize::defaultSize + 2);
    EXPECT_GT(a.view->cellSize().height(), cell.height());
    // The second view got no key: it changes because it follows the same font size object.
    EXPECT_EQ(second.cellSize(), a.view->cellSize());
    ASSERT_TRUE(waitUntil([&] { return a.terminal().columns() < columns; }));
    EXPECT_EQ(other.terminal().columns(), a.terminal().columns());
    // The program sees the new size.
    ASSERT_TRUE(waitUntil([&] { return other.lastPtyColumns() == a.terminal().columns() && !other.resizePending(); }));

    // A key in the other view works on the shared size as well: default + 2 - 1.
    QTest::keyClick(&second, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(a.fontSize.pointSize(), TerminalFontSize::defaultSize + 1);
    QTest::keyClick(&second, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(a.fontSize.pointSize(), TerminalFontSize::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return a.terminal().columns() == columns; }));
    // A new object over the same settings file has to agree with the size after the reset.
    EXPECT_EQ(TerminalFontSize(a.settings.filePath("settings.ini")).pointSize(), TerminalFontSize::defaultSize);
}

TEST(TerminalViewInput, SearchBarFindsHighlightsAndScrollsToMatches)
{
    QByteArray lines;
    for (int i = 0; i < 60; ++i)
        lines += (i == 3 || i == 40 ? "linha %d alvo\\n" : "linha %d\\n");
    // printf fills each %d from the arguments.
    QByteArray args;
    for (int i = 0; i < 60; ++i)
        args += " " + QByteArray::number(i);
    // The added quote closes the script's format, the numbers follow as its arguments, and a
    // second printf takes the quote the script still has to close: printf 'linha %d\n...' 0 1 ...
    // 59; printf ''.
    Shown s(lines + "'" + args + "; printf '");
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(waitUntil([&] { return s.terminal().columns() < 80 && s.terminal().scrollbackSize() > 30; }));
    // At the bottom, the view's top line equals the number of scrollback lines. The later scroll
    // is measured from here.
    ASSERT_TRUE(waitUntil([&] { return s.view->topLine() == s.terminal().scrollbackSize(); }));
    const int bottom = s.view->topLine();

    s.view->setFocus();
    QTest::keyClick(s.view.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TerminalSearchBar* bar = s.view->searchBar();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(bar->field()->accessibleName(), QStringLiteral("Buscar no terminal"));
    ASSERT_TRUE(waitUntil([&] { return bar->field()->hasFocus(); }));
    // Typed in capitals while the lines have small letters: the search ignores case.
    QTest::keyClicks(bar->field(), QStringLiteral("ALVO"));
    ASSERT_EQ(s.view->search().matches().size(), 2u);
    const QLabel* count = bar->findChild<QLabel*>();
    EXPECT_EQ(count->text(), QStringLiteral("2 de 2"));
    // Matches are listed from the oldest line to the newest, and the search starts at the newest
    // one, hence 2 of 2.
    EXPECT_EQ(s.view->search().current()->from.line, s.view->search().matches()[1].from.line);

    // Enter goes up to the older match, out of view until now: the view scrolls to it.
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(count->text(), QStringLiteral("1 de 2"));
    const TerminalRange first = *s.view->search().current();
    EXPECT_LT(s.view->topLine(), bottom);
    EXPECT_LE(s.view->topLine(), first.from.line);
    EXPECT_LT(first.from.line, s.view->topLine() + s.terminal().rows());
    // Its cells are highlighted: the pixel differs from the terminal's background.
    QApplication::processEvents();
    const QImage image = s.view->viewport()->grab().toImage();
    const QSizeF cell = s.view->cellSize();
    // Taken at 0.9 of the row's height, below the body of the letter, so that the colour read is
    // the highlight and not ink.
    const QPointF spot(TerminalView::padLeft + (first.from.column + 0.5) * cell.width(),
        TerminalView::padTop + (first.from.line - s.view->topLine() + 0.9) * cell.height());
    EXPECT_NE(image.pixelColor((spot * image.devicePixelRatio()).toPoint()), QColor(0x1E, 0x1E, 0x1E));

    // Shift+Enter goes down to the newer match, and F3 goes up as Enter does.
    QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(count->text(), QStringLiteral("2 de 2"));
    QTest::keyClick(bar->field(), Qt::Key_F3);
    EXPECT_EQ(count->text(), QStringLiteral("1 de 2"));

    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(s.view->search().matches().empty());
    EXPECT_TRUE(waitUntil([&] { return s.view->hasFocus(); }));
}

TEST(TerminalViewInput, TripleClickSelectsTheWholeWrappedLine)
{
    // 73 characters in a view of fewer than 70 columns: the line takes more than one row, and its
    // first row is filled with x.
    Shown s("antes\\n" + QByteArray(70, 'x') + "fim\\ndepois", { 400, 300 });
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(waitUntil([&] { return s.terminal().columns() < 70 && s.screenRowOf("fim") > 0; }));
    const int row = s.screenRowOf("xxxx");
    QWidget* vp = s.view->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, s.at(row, 3));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, s.at(row, 3));
    // The double click stops at the end of the row, although the word goes on in the next one. The
    // click after it takes the whole line.
    EXPECT_EQ(s.view->selectedText(), QString(QByteArray(s.terminal().columns(), 'x')));
    QTest::mouseClick(vp, Qt::LeftButton, {}, s.at(row, 3));
    EXPECT_EQ(s.view->selectedText().remove(QLatin1Char('\n')), QString(QByteArray(70, 'x') + "fim"));
}

TEST(TerminalViewInput, CtrlClickOpensWebAndFileLinksOnly)
{
    UrlCatcher catcher;
    // x-run gets a handler too, so that opening it would show up in the catcher's list.
    for (const char* scheme : { "https", "http", "file", "x-run" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    // One plain address and two marked links (OSC 8), whose visible text differs from their
    // target. Four backslashes here are two in the script and one after printf, which with the
    // escape before it ends the sequence.
    Shown s("site https://example.com/docs\\n\\033]8;;x-run:calc\\033\\\\marcado\\033]8;;\\033\\\\\\n"
            "\\033]8;;https://example.com/b\\033\\\\outro\\033]8;;\\033\\\\\\n");
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(waitUntil([&] { return s.screenRowOf("outro") >= 0; }));
    QWidget* vp = s.view->viewport();
    const int siteRow = s.screenRowOf("site");

    // Hovering with Ctrl underlines the link; a plain click selects, it opens nothing.
    QTest::mouseMove(vp, s.at(siteRow, 8));
    // QTest::mouseMove takes no modifiers, so the move with Ctrl held is built by hand. Column 8
    // is inside the address, which starts at column 5.
    QMouseEvent move(QEvent::MouseMove, QPointF(s.at(siteRow, 8)), QPointF(vp->mapToGlobal(s.at(siteRow, 8))),
        Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(vp, &move);
    ASSERT_TRUE(s.view->hoveredLink());
    EXPECT_EQ(s.view->hoveredLink()->url, QUrl(QStringLiteral("https://example.com/docs")));
    QTest::mouseClick(vp, Qt::LeftButton, {}, s.at(siteRow, 8));
    EXPECT_TRUE(catcher.opened.isEmpty());

    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, s.at(siteRow, 8));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, s.at(s.screenRowOf("marcado"), 2));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, s.at(s.screenRowOf("outro"), 2));
    // Comparing the whole list also shows that the click on "marcado" opened nothing.
    EXPECT_EQ(catcher.opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://example.com/docs")), QUrl(QStringLiteral("https://example.com/b")) }));
    // Handlers are registered for the whole process, so later tests would otherwise still have
    // them.
    for (const char* scheme : { "https", "http", "file", "x-run" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(TerminalViewInput, OneMouseReportPerWheelNotch)
{
    Shown s("\\033[?1000h");
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(waitUntil([&] { return s.terminal().mouseReporting() && s.terminal().columns() < 80; }));
    QByteArray sent;
    // Set only once reporting is on, so that earlier replies of the terminal are not collected.
    s.terminal().setOutputCallback([&](const QByteArray& bytes) { sent += bytes; });
    QWidget* vp = s.view->viewport();
    // Each report is six bytes: this three-byte start, then button, column and row, each with 32
    // added. The button is therefore at index 3 of the first report and third from the end of the
    // last.
    const auto reports = [&] { return sent.count("\x1b[M"); };

    wheel(vp, s.at(2, 2), 120); // one notch of an ordinary wheel
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(sent.at(3), char(32 + 64)); // button 4: up
    // Seven steps of 15 make 105, short of the 120 a report takes. The eighth completes the notch.
    for (int i = 0; i < 7; ++i) // a high-resolution wheel: an eighth of a notch at a time
        wheel(vp, s.at(2, 2), -15);
    EXPECT_EQ(reports(), 1);
    wheel(vp, s.at(2, 2), -15);
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(sent.at(sent.size() - 3), char(32 + 65)); // button 5: down
    // Three notches in one event give three reports: 2 + 3.
    wheel(vp, s.at(2, 2), -360);
    EXPECT_EQ(reports(), 5);
}

#include "terminal_view_input_test.moc"
