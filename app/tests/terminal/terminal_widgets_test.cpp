// The view, dock, grid and dialogs offscreen, over real sessions running /bin/sh.
#include "terminal_test_env.h"
#include "test_support.h"

#include "platform/pty.h"
#include "terminal/terminal_manager.h"
#include "terminal/widgets/terminal_box.h"
#include "terminal/widgets/terminal_dialogs.h"
#include "terminal/widgets/terminal_dock.h"
#include "terminal/widgets/terminal_view.h"
#include "terminal/widgets/terminals_view.h"
#include "ui/message_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// Skips buttons hidden inside `root`, but does not need `root` itself to be on screen. Null when
// there is none, so it also serves to check that a button is not offered.
QAbstractButton* buttonWithTip(QWidget* root, const QString& tip)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->toolTip() == tip && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// Several labels can share this object name; the first one not hidden inside `root` counts, and
// null means that no pair is shown.
QLabel* pairLabel(QWidget* root)
{
    for (QLabel* l : root->findChildren<QLabel*>("pairLabel"))
        if (l->isVisibleTo(root))
            return l;
    return nullptr;
}

// Waits for the deferred redraws and for `done`.
bool settle(const std::function<bool()>& done)
{
    // The limit is generous for slow machines. A condition that holds returns early, so only a
    // failure costs the whole time.
    return pellara::test::waitUntil(done, 20000);
}

} // namespace

TEST(TerminalViewTest, DrawsCellsWithTheirColours)
{
    ShellEnv env;
    // Column by column: 0 and 1 are blanks on red, 2 to 5 the bold green letters, 6 a blank, and
    // "ready" starts at 7. The samples below rely on these positions.
    const QString script = env.script(
        "paint.sh", "#!/bin/sh\nprintf '\\033[41m  \\033[0m\\033[1;32mGGGG\\033[0m ready'\nexec sleep 100\n");
    ASSERT_FALSE(script.isEmpty());
    qputenv("SHELL", script.toUtf8());
    TerminalSession session(env.home.path());
    TerminalView view(&session);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(waitForText(session, QStringLiteral("ready")));
    // The text can arrive before the view's size does. Waiting for the columns as well keeps the
    // image from being taken in between.
    ASSERT_TRUE(settle([&] { return session.terminal().columns() < 80; }));
    const QImage image = view.viewport()->grab().toImage();
    const QSizeF cell = view.cellSize();
    // Takes positions in cells, fractions included: (0.5, 0.5) is the middle of the first cell.
    // The image is in device pixels, hence the ratio.
    const auto at = [&](qreal col, qreal row) {
        return image.pixelColor(
            QPointF(TerminalView::padLeft + col * cell.width(), TerminalView::padTop + row * cell.height()).toPoint()
            * image.devicePixelRatio());
    };
    EXPECT_EQ(at(0.5, 0.5), QColor(0xCD, 0x31, 0x31)); // red background
    EXPECT_EQ(at(1.5, 0.9), QColor(0xCD, 0x31, 0x31));
    EXPECT_EQ(at(20, 5), QColor(0x1E, 0x1E, 0x1E)); // the terminal's background
    // Some pixels of the bold green letters are the bright green.
    int green = 0;
    // Covers columns 2 up to 6, the four letters. Only exact matches count, and the smoothed edges
    // of letters have other colours, so the test asks for a few pixels and not for a share of the
    // area.
    for (int x = int(TerminalView::padLeft + 2 * cell.width()); x < TerminalView::padLeft + 6 * cell.width(); ++x)
        for (int y = TerminalView::padTop; y < TerminalView::padTop + cell.height(); ++y)
            if (image.pixelColor(x, y) == QColor(0x23, 0xD1, 0x8B))
                ++green;
    EXPECT_GT(green, 4);
}

TEST(TerminalViewTest, KeysGoToTheShellAndShortcutsOfThePageStayOut)
{
    ShellEnv env;
    TerminalSession session(env.home.path());
    TerminalView view(&session);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(waitForPrompt(session));
    // The echoed command shows the sum unsolved, so "typed-5" can appear only once the shell has
    // run it.
    QTest::keyClicks(&view, "echo typed-$((2+3))");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(waitForText(session, QStringLiteral("typed-5")));
    // Qt sends this event before it looks for shortcuts. Accepting it makes the key an ordinary
    // press for the widget, which is how Ctrl+R gets to the shell and not to the page.
    QKeyEvent ctrlR(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
    QApplication::sendEvent(&view, &ctrlR);
    EXPECT_TRUE(ctrlR.isAccepted());
    QKeyEvent toggle(QEvent::ShortcutOverride, Qt::Key_QuoteLeft, Qt::ControlModifier);
    // Events start out accepted, so the flag is cleared first. It then stays false only if the
    // view leaves the key to the page.
    toggle.ignore();
    QApplication::sendEvent(&view, &toggle);
    EXPECT_FALSE(toggle.isAccepted());
}

// The environment is declared before the manager, so the temporary home outlives the manager and
// is set before it is built.
struct Widgets : ::testing::Test {
    ShellEnv env;
    TerminalManager manager;
    QString dir(const QString& name)
    {
        // Asking twice for the same name is fine: mkpath also succeeds on a folder that exists.
        // The last part of the path is what the tests later find as the tab's name.
        const QString path = env.home.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(Widgets, DockOpensOneTerminalAndFollowsOnlyWhileShown)
{
    TerminalDock dock(manager, new QWidget, {}); // takes the content
    dock.resize(1000, 700);
    dock.show();
    dock.setInputs(false, TerminalDockPosition::bottom, dir("a"));
    // Lets queued work run, so that a terminal opened late would be counted too.
    QTest::qWait(0);
    EXPECT_EQ(manager.count(), 0);
    dock.setInputs(false, TerminalDockPosition::bottom, dir("b")); // hidden: not passed on
    dock.setInputs(true, TerminalDockPosition::bottom, dir("b"));
    // Being shown with no terminals is what opens the first one, in the folder given at that
    // moment.
    ASSERT_TRUE(settle([&] { return manager.count() == 1; }));
    TerminalTab* tab = manager.active();
    EXPECT_TRUE(tab->followFolder);
    EXPECT_EQ(tab->folder, dir("b"));
    // The shell has to be at its prompt before the folder changes. The new folder is then expected
    // at once, without waiting.
    ASSERT_TRUE(waitForPrompt(*tab->session));
    dock.setInputs(true, TerminalDockPosition::bottom, dir("c"));
    EXPECT_EQ(tab->folder, dir("c"));
    ASSERT_TRUE(settle([&] { return dock.findChild<TerminalBox*>() != nullptr; }));
    // The starting height in a dock 700 pixels tall. The drag test further down builds on this
    // number.
    EXPECT_EQ(dock.panelExtent(), 280);
}

TEST_F(Widgets, DockSizesFollowTheirLimits)
{
    TerminalDock dock(manager, new QWidget, {}); // takes the content
    dock.resize(1000, 400);
    dock.setInputs(true, TerminalDockPosition::bottom, dir("a"));
    // In a dock only 400 pixels tall the panel starts lower than the 280 it gets at 700.
    EXPECT_EQ(dock.panelExtent(), 260);
    // Positive is downwards, away from the panel's content, so it shrinks. The drag goes far past
    // the end to show the least height, 140.
    dock.dragBy(500);
    EXPECT_EQ(dock.panelExtent(), 140);
    dock.setInputs(true, TerminalDockPosition::right, dir("a"));
    // The width on the right is a size of its own: the height just dragged to 140 has no effect on
    // it.
    EXPECT_EQ(dock.panelExtent(), 480);
    // On the right a negative drag, towards the left, widens the panel. Both drags overshoot,
    // which gives the limits 720 and 300 for a dock 1000 pixels wide.
    dock.dragBy(-1000);
    EXPECT_EQ(dock.panelExtent(), 720);
    dock.dragBy(1000);
    EXPECT_EQ(dock.panelExtent(), 300);
}

TEST_F(Widgets, DockHeaderForTwoAndFiveTerminals)
{
    TerminalDock dock(manager, new QWidget, {}); // takes the content
    dock.resize(1200, 700);
    dock.show();
    // Added before the dock is shown, so it finds terminals and opens none of its own: the tab
    // list at the end holds just the five added here.
    manager.add(dir("a"), std::nullopt);
    manager.add(dir("b"), std::nullopt);
    dock.setMode(TerminalDockViewMode::explorer);
    dock.setInputs(true, TerminalDockPosition::bottom, dir("a"));
    ASSERT_TRUE(settle([&] { return buttonWithTip(dock.header(), "Dividir 2 terminais no painel"); }));
    // The mode asked for is not the one in effect: with two terminals, explorer falls back to
    // single and the header offers no pairs.
    EXPECT_EQ(dock.effectiveMode(), TerminalDockViewMode::single);
    EXPECT_FALSE(buttonWithTip(dock.header(), "Ver por pares de terminais"));

    for (const char* name : { "c", "d", "e" })
        manager.add(dir(name), std::nullopt);
    // Index 2 is the third terminal. Five terminals make the pairs 1–2, 3–4 and 5, so this one is
    // in pair 2 of 3.
    manager.select(manager.tabs().at(2));
    dock.setMode(TerminalDockViewMode::pairs);
    ASSERT_TRUE(settle([&] { return pairLabel(dock.header()); }));
    QLabel* label = pairLabel(dock.header());
    EXPECT_EQ(label->text(), QStringLiteral("3–4"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Par 2 de 3"));
    ASSERT_TRUE(settle([&] { return buttonWithTip(dock.header(), "Próximo par"); }));
    buttonWithTip(dock.header(), "Próximo par")->click();
    // The next pair starts at the fifth terminal, index 4, which becomes the active one.
    EXPECT_EQ(manager.activeIndex(), 4);
    // The label and the button are looked up again on each try, since a header that has changed
    // may hold other widgets than the ones found before.
    ASSERT_TRUE(settle([&] {
        QLabel* l = pairLabel(dock.header());
        return l && l->text() == QStringLiteral("5") && buttonWithTip(dock.header(), "Próximo par");
    }));
    // At the last pair the button stays in the header but is disabled, so it is found and then
    // asked for its state.
    EXPECT_FALSE(buttonWithTip(dock.header(), "Próximo par")->isEnabled());
    // The painted tabs read as tabs, the selected one as selected.
    QStringList tabs;
    for (QWidget* chip : dock.header()->findChildren<QWidget*>("terminalTab")) {
        if (!chip->isVisibleTo(dock.header()))
            continue;
        // Read through the accessibility interface, as a screen reader would, because a painted
        // tab has no standard widget to give it a role or a state.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chip);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::PageTab);
        tabs << a->text(QAccessible::Name) + (a->state().selected ? "*" : "");
    }
    EXPECT_EQ(tabs, (QStringList { "a", "b", "c", "d", "e*" }));
}

TEST_F(Widgets, GridShowsRowsAndTheMaximisedTerminal)
{
    for (int i = 0; i < 6; ++i)
        manager.add(dir(QString::number(i)), std::nullopt);
    TerminalsView view(manager, dir("x"));
    view.resize(1200, 800);
    view.show();
    auto boxes = [&] { return view.grid()->findChildren<TerminalBox*>().size(); };
    // Counts rows as the distinct top edges of the boxes, measured in the view's coordinates so
    // that the containers in between do not matter.
    auto rowsOf = [&] {
        QList<int> tops;
        for (TerminalBox* b : view.grid()->findChildren<TerminalBox*>())
            if (!tops.contains(b->mapTo(&view, QPoint()).y()))
                tops.append(b->mapTo(&view, QPoint()).y());
        return tops.size();
    };
    ASSERT_TRUE(settle([&] { return boxes() == 6 && rowsOf() == 2; }));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("6 terminais"));
    // The terminal is remembered by its id, which both the view and the manager accept.
    const int id = manager.tabs().at(1)->id;
    view.setMaximised(id);
    ASSERT_TRUE(settle([&] { return boxes() == 1; }));
    // Closing the maximised terminal has to bring the grid back with the other five and clear the
    // maximised id, or the view would point to a terminal that is gone.
    manager.close(manager.tab(id));
    ASSERT_TRUE(settle([&] { return boxes() == 5 && rowsOf() == 2; }));
    EXPECT_EQ(view.maximised(), std::nullopt);
}

TEST_F(Widgets, ClosingAsksOnlyWhileAProgramRuns)
{
    QWidget window;
    TerminalTab& idle = manager.addTab(dir("idle"));
    TerminalTab& busy = manager.addTab(dir("busy"));
    ASSERT_TRUE(waitForPrompt(*idle.session));
    ASSERT_TRUE(waitForPrompt(*busy.session));
    // At its prompt the terminal closes within the call, with no dialog. `idle` refers to a closed
    // tab from here on and must not be used again.
    closeTerminal(&window, manager, &idle);
    EXPECT_EQ(manager.count(), 1);
    busy.session->send("sleep 60\r");
    // The shell needs a moment to start the program. Closing before that would find it at its
    // prompt and ask nothing.
    ASSERT_TRUE(settle([&] { return !busy.session->atPrompt(); }));
    closeTerminal(&window, manager, &busy);
    CloseTerminalDialog* dialog = nullptr;
    // closeTerminal returns with the dialog still open, so the test looks for it among the
    // window's children.
    ASSERT_TRUE(settle([&] { return (dialog = window.findChild<CloseTerminalDialog*>()) != nullptr; }));
    // Nothing is closed until the dialog is answered.
    EXPECT_EQ(manager.count(), 1);
    bool mentions = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        mentions |= l->text() == QStringLiteral("Tem um programa rodando em \"busy\". Fechar o terminal encerra ele.");
    EXPECT_TRUE(mentions);
    dialog->closeButton()->click();
    EXPECT_EQ(manager.count(), 0);
}

TEST_F(Widgets, DroppedFilesAreTypedIntoTheTerminal)
{
    TerminalTab& tab = manager.addTab(dir("a"));
    TerminalBox box(tab.session, {});
    box.resize(700, 300);
    box.show();
    // Text sent before the prompt could be mixed with the shell's start. On failure the screen is
    // printed to show how far it got.
    ASSERT_TRUE(waitForPrompt(*tab.session)) << screenText(*tab.session).toStdString();
    box.dropPaths({ "/srv/one file", "/srv/two" });
    // Every path is quoted, also the one without a space, and a space separates them, so the shell
    // would read two arguments.
    EXPECT_TRUE(waitForText(*tab.session, QStringLiteral("'/srv/one file' '/srv/two'")));
    EXPECT_TRUE(tab.session->typing());
    // A name with a line break is not typed, and the user is told.
    MessageBar::instance().hide();
    box.dropPaths({ "/srv/bad\nname" });
    // The message shows the line break as a space, which keeps the name on one line.
    EXPECT_EQ(MessageBar::instance().text(),
        QStringLiteral("\"bad name\" tem caracteres de controle no nome e não foi colado no terminal."));
    // The whole name is refused: not even the part before the line break reaches the screen.
    EXPECT_FALSE(screenText(*tab.session).contains(QStringLiteral("bad")));
}

namespace {

// The region each paint of a widget covered since the log was made.
struct PaintLog : QObject {
    // Qt drops the filter by itself when the log is destroyed. Logging starts here, so paints
    // before this point do not count.
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The region is in the watched widget's own coordinates, the same ones rowRect uses.
        // Returning false lets the widget go on to paint.
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

QRect rowRect(const TerminalView* view, int row)
{
    // A strip one pixel high through the middle of the row. A repaint of the next row that spills
    // over the edge does not touch it, so a hit means that this row was painted.
    const int h = int(view->cellSize().height());
    return { 0, TerminalView::padTop + row * h + h / 2, view->viewport()->width(), 1 };
}

// Types `text` through the window, as the keyboard would: it reaches the focus widget.
void typeInto(QWidget* window, const QString& text)
{
    // Sent to the native window and not to a widget, so Qt's own focus handling picks the
    // receiver, which is what these tests check. Text has to be Latin-1: toLatin1 turns other
    // characters into 0.
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
}

TerminalView* viewOf(QWidget* root, TerminalTab* tab)
{
    // Compares sessions, because one session can have several views, and skips those not on
    // screen. Null until the view exists, so callers ask again while they wait.
    for (TerminalView* v : root->findChildren<TerminalView*>())
        if (v->session() == tab->session && v->isVisible())
            return v;
    return nullptr;
}

} // namespace

TEST_F(Widgets, EveryViewOfASessionRepaintsWhatChanged)
{
    // One session in two views, as in the dock and the grid while both are alive.
    TerminalTab& tab = manager.addTab(dir("a"));
    TerminalSession& session = *tab.session;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new TerminalView(&session, &window);
    auto* second = new TerminalView(&session, &window);
    row->addWidget(first);
    row->addWidget(second);
    window.resize(1200, 400);
    window.show();
    ASSERT_TRUE(waitForPrompt(session));
    // Clears the screen so that the only text left is the prompt, and the row of the marker can be
    // told apart later.
    session.send("printf '\\033[H\\033[2J'\r");
    ASSERT_TRUE(settle([&] {
        const TerminalEmulator& t = session.terminal();
        // Starts after the scrollback, so only the screen is read. Trimmed, the prompt "$ " is a
        // single character.
        return t.text(t.scrollbackSize(), 0, t.lineCount(), 0).trimmed().size() == 1; // the prompt alone
    }));

    // Made only after the cleared screen has settled, so that the paints it caused are less likely
    // to be taken for those of the marker.
    PaintLog firstPaints(first->viewport());
    PaintLog secondPaints(second->viewport());
    session.send("printf 'marker-%s\\n' 42\r");
    ASSERT_TRUE(waitForText(session, QStringLiteral("marker-42")));
    int written = -1; // the row the program wrote, below the typed command
    // Goes on to the last row, so the lowest match wins. Rows with "printf" are the echoed
    // command.
    for (int r = 0; r < session.terminal().rows(); ++r)
        if (const QString text = session.terminal().rowText(r); text.contains("marker-42") && !text.contains("printf"))
            written = r;
    ASSERT_GE(written, 0);
    // It is painted again in each view.
    EXPECT_TRUE(settle([&] { return firstPaints.painted.intersects(rowRect(first, written)); }));
    // Waited for separately: one view being repainted says nothing about the other.
    EXPECT_TRUE(settle([&] { return secondPaints.painted.intersects(rowRect(second, written)); }));
}

TEST_F(Widgets, KeysReachTheCurrentTerminalAfterResizeAndClose)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Without margins the dock is as tall as the window, 700 pixels, which the height after the
    // drag depends on.
    column->setContentsMargins(0, 0, 0, 0);
    auto* dock = new TerminalDock(manager, new QWidget, {}, &window);
    column->addWidget(dock);
    window.resize(1000, 700);
    window.show();
    // Qt gives key events to the focus widget of the active window, so without this the typed text
    // would have no receiver.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    manager.add(dir("a"), std::nullopt);
    manager.add(dir("b"), std::nullopt);
    dock->setInputs(true, TerminalDockPosition::bottom, dir("a"));
    // The terminal added last is the active one, here "b".
    TerminalTab* second = manager.active();
    // Showing the dock has to move the focus into the active terminal's view without a click.
    ASSERT_TRUE(settle([&] { return viewOf(dock, second) && QApplication::focusWidget() == viewOf(dock, second); }));
    ASSERT_TRUE(waitForPrompt(*second->session));

    // A drag of the header resizes the panel; the keys still go to the terminal.
    const QPoint grip(dock->header()->width() / 2, dock->header()->height() / 2);
    // QTest sends the events straight to the widget it is given, so the child under the pointer is
    // looked up first and the position mapped into it.
    QWidget* pressed = dock->header()->childAt(grip);
    ASSERT_TRUE(pressed);
    const QPoint at = pressed->mapFrom(dock->header(), grip);
    QTest::mousePress(pressed, Qt::LeftButton, {}, at);
    QTest::mouseMove(pressed, at - QPoint(0, 60));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, at - QPoint(0, 60));
    // Dragged up by 60 from the 280 pixels a dock of this height starts with.
    ASSERT_EQ(dock->panelExtent(), 340);
    // The sum is in the command only unsolved, so the result on the screen proves that the shell
    // received the keys and ran them.
    typeInto(&window, "echo after-drag-$((1+1))");
    EXPECT_TRUE(waitForText(*second->session, QStringLiteral("after-drag-2")));

    // Closing the active terminal from its tab: the keys go to the one that is active now.
    QAbstractButton* close = nullptr;
    // The tab is picked by its accessible name, the folder's name. The button inside it closes the
    // terminal.
    for (QWidget* chip : dock->header()->findChildren<QWidget*>("terminalTab"))
        if (chip->isVisibleTo(dock->header()) && chip->accessibleName() == QStringLiteral("b"))
            close = chip->findChild<QAbstractButton*>();
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return manager.count() == 1; }));
    TerminalTab* first = manager.active();
    // The focus has to follow to the terminal that is left. If it stayed with the closed view, the
    // keys typed next would be lost.
    ASSERT_TRUE(settle([&] { return viewOf(dock, first) && QApplication::focusWidget() == viewOf(dock, first); }));
    ASSERT_TRUE(waitForPrompt(*first->session));
    typeInto(&window, "echo after-close-$((1+2))");
    EXPECT_TRUE(waitForText(*first->session, QStringLiteral("after-close-3")));
}

TEST_F(Widgets, KeysReachTheActiveTerminalOfTheGrid)
{
    manager.add(dir("a"), std::nullopt);
    manager.add(dir("b"), std::nullopt);
    manager.add(dir("c"), std::nullopt);
    // Selects the middle one, so that the focus cannot be right merely because the first or last
    // box took it.
    manager.select(manager.tabs().at(1));
    TerminalsView grid(manager, dir("a"));
    grid.resize(1200, 700);
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    TerminalTab* active = manager.active();
    ASSERT_TRUE(settle([&] { return viewOf(&grid, active) && QApplication::focusWidget() == viewOf(&grid, active); }));
    ASSERT_TRUE(waitForPrompt(*active->session));
    typeInto(&grid, "echo in-grid-$((2+2))");
    EXPECT_TRUE(waitForText(*active->session, QStringLiteral("in-grid-4")));

    // The shell is back at its prompt, so this closes without asking.
    closeTerminal(&grid, manager, active);
    ASSERT_TRUE(settle([&] { return manager.count() == 2; }));
    // The manager picks the next active terminal. The test does not depend on which one, only on
    // the focus going with it.
    TerminalTab* now = manager.active();
    ASSERT_TRUE(settle([&] { return viewOf(&grid, now) && QApplication::focusWidget() == viewOf(&grid, now); }));
    ASSERT_TRUE(waitForPrompt(*now->session));
    typeInto(&grid, "echo next-$((2+3))");
    EXPECT_TRUE(waitForText(*now->session, QStringLiteral("next-5")));
}

TEST_F(Widgets, TabStripKeepsTheActiveTabInViewAndScrollsWithEitherWheel)
{
    // Twelve tabs are more than the strip can show at either width used below, so it has to
    // scroll.
    for (int i = 0; i < 12; ++i)
        manager.add(dir(QStringLiteral("pasta-%1").arg(i)), std::nullopt);
    TerminalDock dock(manager, new QWidget, {}); // takes the content
    dock.resize(1000, 700);
    dock.show();
    dock.setInputs(true, TerminalDockPosition::bottom, dir("pasta-0"));
    // Looked up at each use, as the header may hold more than one strip and only the one not
    // hidden counts.
    auto strip = [&]() -> QScrollArea* {
        for (QScrollArea* s : dock.header()->findChildren<QScrollArea*>("terminalTabs"))
            if (s->isVisibleTo(dock.header()))
                return s;
        return nullptr;
    };
    auto selectedInView = [&] {
        QScrollArea* s = strip();
        if (!s || !s->widget())
            return false;
        for (QWidget* chip : s->widget()->findChildren<QWidget*>("terminalTab")) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chip);
            if (a && a->state().selected) {
                // The tab's rectangle is mapped into the visible part of the strip and has to lie
                // wholly inside it; a tab cut off at the edge does not count.
                const QRect r(chip->mapTo(s->viewport(), QPoint()), chip->size());
                return s->viewport()->rect().contains(r);
            }
        }
        return false;
    };
    manager.select(manager.tabs().at(10));
    // A maximum above 0 means that the tabs do not fit. Without that, the checks below would hold
    // with no scrolling at all.
    ASSERT_TRUE(settle([&] { return strip() && strip()->horizontalScrollBar()->maximum() > 0; }));
    EXPECT_TRUE(settle(selectedInView));
    // Narrower: the active tab is still in view.
    manager.select(manager.tabs().at(11));
    ASSERT_TRUE(settle(selectedInView));
    // The scroll position that showed the last tab at the old width no longer does at the new one,
    // so the strip has to adjust it.
    dock.resize(620, 700);
    EXPECT_TRUE(settle(selectedInView)) << strip()->viewport()->width();
    const int last = strip()->horizontalScrollBar()->value();
    // There must be room to scroll back, or the wheel checks could not see the value fall.
    EXPECT_GT(last, 0);

    // An ordinary wheel scrolls the strip back towards the first tabs, a horizontal one too.
    QScrollArea* s = strip();
    const QPointF inside(s->viewport()->width() / 2.0, s->viewport()->height() / 2.0);
    // One notch up on a strip that scrolls only sideways: the vertical turn has to become a move
    // to the left.
    QWheelEvent up(inside, s->viewport()->mapToGlobal(inside), {}, { 0, 120 }, Qt::NoButton, {}, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(s->viewport(), &up);
    const int afterVertical = s->horizontalScrollBar()->value();
    EXPECT_LT(afterVertical, last);
    // The same notch on the horizontal axis. Positive is to the left, so the value falls further.
    QWheelEvent left(inside, s->viewport()->mapToGlobal(inside), {}, { 120, 0 }, Qt::NoButton, {}, Qt::NoScrollPhase,
        false);
    QApplication::sendEvent(s->viewport(), &left);
    EXPECT_LT(s->horizontalScrollBar()->value(), afterVertical);
}

TEST_F(Widgets, AFloodingTerminalLeavesTheWindowItsTurns)
{
    TerminalTab& tab = manager.addTab(dir("a"));
    TerminalSession& session = *tab.session;
    TerminalView view(&session);
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(waitForPrompt(session));
    // A ticking timer notes every turn that comes much later than asked, and the backlog.
    QElapsedTimer since;
    // Written by the timer's callback in the same thread, while settle runs the event loop, so the
    // counters need no lock.
    int late = 0;
    int turns = 0;
    qsizetype most = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Ticks are asked for every 5 ms, so a gap above 100 ms means that something held the
        // event loop. The clock is not valid before the first tick, which is therefore not judged.
        if (since.isValid() && since.elapsed() > 100)
            ++late;
        ++turns;
        // Sampled once per tick, so this is the largest backlog seen at a turn of the loop.
        most = std::max(most, session.backlog());
        since.restart();
    });
    tick.start();
    // About 3 MB of coloured lines. The cut by head can fall inside a colour, so the colours are
    // reset before the last line, and "flood-10" shows up only when the shell has worked through
    // everything.
    session.send("yes \"$(printf '\\033[31mcolour\\033[0m line \\033[1;44mbold\\033[0m')\" | head -c 3000000; "
                 "printf '\\033[0m\\n'; echo flood-$((5+5))\r");
    const TerminalEmulator& t = session.terminal();
    ASSERT_TRUE(settle([&] { // the screen alone: the scrollback is long by now
        return t.text(t.scrollbackSize(), 0, t.lineCount(), 0).contains(QStringLiteral("flood-10"));
    }));
    tick.stop();
    // One late turn is allowed, so that a single hiccup of the machine does not fail the test.
    EXPECT_LE(late, 1) << turns << " turns";
    // The backlog may pass its limit by at most one read budget, since a read begun just under the
    // limit can still add that much.
    EXPECT_LE(most, TerminalSession::backlogLimit + Pty::readBudget);
}
