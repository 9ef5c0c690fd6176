// Selection by path, the click rules of the pane, arrow-key movement, scrolling into sight
// and the sideways keys.
#include "core/async.h"
#include "files/file_selection.h"
#include "files/files_pane_state.h"
#include "files/keyboard_nav.h"
#include "test_support.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// The "/d/" prefix is three characters long; names() and the fixture's list action cut it off with
// mid(3), so the two must change together.
FileEntry listed(const QString& name, bool dir = false)
{
    FileEntry e;
    e.name = name;
    e.path = QStringLiteral("/d/") + name;
    e.isDir = dir;
    return e;
}

// Names run from "a", so index and letter convert directly: letters(5) ends at "e", and index 16
// is "q". Beyond 26 the names would no longer be letters.
QList<FileEntry> letters(int n)
{
    QList<FileEntry> out;
    for (int i = 0; i < n; ++i)
        out << listed(QString(QChar('a' + i)));
    return out;
}

QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << p.mid(3);
    return out;
}

class FakeScroll : public ScrollController {
public:
    bool onScreen() const override { return true; }
    int offset() const override { return value; }
    int viewportHeight() const override { return height; }
    int maxOffset() const override { return max; }
    // Stores the offset without clamping it, so a value held within maxOffset() shows that
    // KeyboardNav did the limiting.
    void jumpTo(int offset) override { value = offset; }
    int value = 0;
    int height = 100;
    int max = 10000;
};

} // namespace

TEST(FileSelection, ShiftClickWithoutAnchorSelectsTheEntryAlone)
{
    FileSelection s;
    const auto list = letters(5);
    s.click(list, list[3], true);
    EXPECT_EQ(names(s.paths()), QStringList { "d" });
    // The entry becomes the anchor, so a following Shift+click would extend from it.
    EXPECT_EQ(s.anchor(), list[3].path);
    // An anchor that is not in the list counts as none.
    s.set({ QStringLiteral("/elsewhere") });
    s.click(list, list[1], true);
    EXPECT_EQ(names(s.paths()), QStringList { "b" });
}

// A Shift+click replaces the range instead of growing it: a to c, then a to b, with the anchor
// still on a. A toggle adds or removes one entry and moves the anchor to it, even when it has just
// been deselected.
TEST(FileSelection, RangesFromTheAnchorAndToggles)
{
    FileSelection s;
    const auto list = letters(5);
    s.click(list, list[0], false);
    s.click(list, list[2], true);
    s.click(list, list[1], true);
    EXPECT_EQ(names(s.paths()), (QStringList { "a", "b" }));
    EXPECT_EQ(s.anchor(), list[0].path);
    s.click(list, list[4], false, true);
    EXPECT_EQ(names(s.paths()), (QStringList { "a", "b", "e" }));
    s.click(list, list[4], false, true);
    EXPECT_EQ(names(s.paths()), (QStringList { "a", "b" }));
    EXPECT_EQ(s.anchor(), list[4].path);

    // Toggling off the sole selected entry leaves an empty selection that still has an anchor.
    FileSelection t;
    t.click(list, list[0], false);
    t.click(list, list[0], false, true);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.anchor(), list[0].path);
}

// single() answers for exactly one selected path; with a and c chosen it has no value, while of()
// still returns both entries.
TEST(FileSelection, SingleAndOf)
{
    FileSelection s;
    const auto list = letters(3);
    s.click(list, list[0], false);
    s.click(list, list[2], false, true);
    EXPECT_FALSE(s.single(list).has_value());
    EXPECT_EQ(names(QStringList { s.of(list)[0].path, s.of(list)[1].path }), (QStringList { "a", "c" }));
    // One selected path that is not in the list: the last clicked entry when it is that path.
    s.click(list, list[1], false);
    ASSERT_TRUE(s.single({}).has_value());
    EXPECT_EQ(s.single({})->name, QStringLiteral("b"));
    // The path is now c, but the last clicked entry was b and the empty list cannot supply c, so
    // there is no entry to return.
    s.set({ list[2].path });
    EXPECT_FALSE(s.single({}).has_value());
    s.clear();
    EXPECT_FALSE(s.anchor().has_value());
    EXPECT_FALSE(s.lastClicked().has_value());
}

// With nothing selected, down starts at the first entry and up at the last. Moves stop at the ends
// instead of wrapping round.
TEST(KeyboardNav, MovesClampAndExtend)
{
    FileSelection s;
    KeyboardNav nav(s, {});
    const auto list = letters(4);
    nav.move(list, ViewMode::list, 1, false);
    EXPECT_EQ(names(s.paths()), QStringList { "a" });
    // The arrows left off at a. Going up from there would stay on a, so landing on d shows that an
    // empty selection makes the move start afresh.
    s.clear();
    nav.move(list, ViewMode::list, -1, false);
    EXPECT_EQ(names(s.paths()), QStringList { "d" });
    nav.move(list, ViewMode::list, 1, false);
    EXPECT_EQ(names(s.paths()), QStringList { "d" });
    nav.move(list, ViewMode::list, 1, true);
    EXPECT_EQ(names(s.paths()), QStringList { "d" });
    // The anchor stays on d while the cursor goes to c and then b, so the range grows upwards.
    nav.move(list, ViewMode::list, -1, true);
    nav.move(list, ViewMode::list, -1, true);
    EXPECT_EQ(names(s.paths()), (QStringList { "b", "c", "d" }));
    EXPECT_EQ(s.anchor(), list[3].path);
    // A cursor that is no longer selected falls back to the first selected entry going up.
    s.set({ list[1].path, list[2].path });
    nav.move(list, ViewMode::list, -1, false);
    EXPECT_EQ(names(s.paths()), QStringList { "a" });
}

TEST(KeyboardNav, HomeEndAndPages)
{
    FileSelection s;
    KeyboardNav nav(s, {});
    FakeScroll scroll;
    nav.setScrollController(&scroll);
    const auto list = letters(20);
    // With nothing selected, End goes to the last entry and Home to the first.
    nav.moveToEdge(list, ViewMode::list, true, false);
    EXPECT_EQ(names(s.paths()), QStringList { "t" });
    nav.moveToEdge(list, ViewMode::list, false, false);
    EXPECT_EQ(names(s.paths()), QStringList { "a" });
    // Shift+End selects from the anchor to the end.
    s.set({});
    nav.move(list, ViewMode::list, 1, false);
    // The first step lands on a, index 0, and 16 more reach q, which becomes the anchor for the
    // range that follows.
    nav.move(list, ViewMode::list, 16, false);
    nav.moveToEdge(list, ViewMode::list, true, true);
    EXPECT_EQ(names(s.paths()), (QStringList { "q", "r", "s", "t" }));
    // A page is the rows that fit in the view.
    scroll.height = 95;
    // 95 points hold three whole rows of 30; the partial fourth is not counted.
    EXPECT_EQ(nav.pageStep(ViewMode::list), 3);
    nav.setGrid(4, 100, 120);
    scroll.height = 250;
    // Two rows of 120 fit in 250, and a grid page counts entries, not rows: 2 × 4 columns = 8.
    EXPECT_EQ(nav.pageStep(ViewMode::icons), 8);
    // A list page is now 250 / 30 = 8 rows. The cursor is at t, index 19, where Shift+End left it,
    // so the move lands on index 11, l.
    nav.move(list, ViewMode::list, -nav.pageStep(ViewMode::list), false);
    EXPECT_EQ(names(s.paths()), QStringList { "l" });
}

TEST(KeyboardNav, GridRowsAndReveal)
{
    FileSelection s;
    KeyboardNav nav(s, {});
    FakeScroll scroll;
    nav.setScrollController(&scroll);
    nav.setGrid(5, 100, 100);
    const auto list = letters(14);
    s.set({ list[2].path });
    // Moving by the number of columns goes one row down in the same column: index 2 + 5 = 7, h.
    nav.move(list, ViewMode::icons, nav.columns(), false);
    EXPECT_EQ(names(s.paths()), QStringList { "h" });
    // Row 1 spans 112..212: its bottom becomes the visible bottom.
    EXPECT_EQ(scroll.value, 112);
    // The cursor is still on h, which this selection no longer contains, so the move counts from
    // m. 12 + 5 is past the end and stops at 13, n.
    s.set({ list[12].path });
    nav.move(list, ViewMode::icons, nav.columns(), false);
    EXPECT_EQ(names(s.paths()), QStringList { "n" });
    // List rows are 30 points: row 10 spans 300..330 → offset 230; back to row 0 → 0.
    nav._reveal(10, ViewMode::list);
    EXPECT_EQ(scroll.value, 230);
    nav._reveal(9, ViewMode::list);
    // Row 9 spans 270..300 and already lies within the visible 230..330, so nothing scrolls.
    EXPECT_EQ(scroll.value, 230);
    nav._reveal(0, ViewMode::list);
    EXPECT_EQ(scroll.value, 0);
    scroll.max = 50;
    nav._reveal(10, ViewMode::list);
    // Showing row 10 would need offset 230, but the content ends at 50.
    EXPECT_EQ(scroll.value, 50);

    // Cells taller than wide: rows are their height apart, row 2 spans 272..402.
    scroll.max = 10000;
    nav.setGrid(5, 100, 130);
    nav._reveal(12, ViewMode::icons);
    // Index 12 is in row 2 (12 / 5), whose bottom at 402 less the 100 visible points gives 302.
    EXPECT_EQ(scroll.value, 302);
}

namespace {

// Runs a real FilesPaneState over a fixed listing and records what its actions are asked to do.
// `selection` is shared with the pane: tests read it after clicks and also clear it directly. It
// is declared before `state`, so it outlives it.
class Pane : public ::testing::Test {
protected:
    Pane()
    {
        FilesPaneActions actions;
        actions.open = [this](const FileEntry& e) { opened << e.path; };
        actions.up = [this] { ++ups; };
        // Any folder lists as a single child: "/d/pasta" gives "/d/pasta/inner".
        actions.list = [](const QString& path) {
            return readyFuture(QList<FileEntry> { listed(path.mid(3) + QStringLiteral("/inner")) });
        };
        // Recording the path at the given index, not the index itself, checks that the index
        // belongs to the list handed over with it.
        actions.imageViewer = [this](const QList<FileEntry>& list, qsizetype i) { viewed << list.at(i).path; };
        actions.quickLook = [this](const QStringList& paths, qsizetype i) { looked << paths.at(i); };
        state = std::make_unique<FilesPaneState>(QStringLiteral("/d"), ViewMode::tree, false, selection, actions);
        // The listing arrives asynchronously, so the constructor waits until it is ready. Tests
        // then count on the visible order: 0 pasta, 1 a.txt, 2 b.txt, 3 scan.PNG, 4 scan.HEIC.
        state->setListing(readyFuture(QList<FileEntry> { listed("pasta", true), listed("a.txt"), listed("b.txt"),
            listed(".oculto"), listed("scan.PNG"), listed("scan.HEIC") }));
        (void)pellara::test::waitUntil([&] { return state->status() == FilesPaneState::Status::ready; });
    }
    // Runs the first binding that matches and stops. True means a binding took the key, not that
    // anything changed; false leaves the key to others.
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        for (const KeyBinding& b : state->keys())
            if (b.matches(key, mods)) {
                b.run();
                return true;
            }
        return false;
    }
    FileSelection selection;
    std::unique_ptr<FilesPaneState> state;
    QStringList opened, viewed, looked;
    int ups = 0;
};

} // namespace

TEST_F(Pane, PressOnASelectedItemKeepsTheSelection)
{
    const auto& v = state->visible();
    ASSERT_EQ(v.size(), 5); // the hidden entry is left out
    state->click(v[1], false, false);
    state->click(v[2], true, false);
    // A plain click on one of the two selected entries leaves both selected. With the last
    // argument true, as in the next click, the selection narrows to the clicked entry.
    state->click(v[1], false, false);
    EXPECT_EQ(selection.paths().size(), 2);
    state->click(v[2], false, true);
    EXPECT_EQ(selection.paths(), QStringList { v[2].path });
    state->clickBackground();
    EXPECT_TRUE(selection.isEmpty());
}

TEST_F(Pane, SideKeysByMode)
{
    // A copy, not a reference into visible(), because that list changes when the folder opens and
    // closes.
    const FileEntry folder = state->visible()[0];
    state->click(folder, false, false);
    press(Qt::Key_Right);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state->tree().isOpen(folder); }));
    // The five entries plus the one child that the list action returned.
    EXPECT_EQ(state->visible().size(), 6);
    press(Qt::Key_Left);
    EXPECT_FALSE(state->tree().isOpen(folder));

    state->setMode(ViewMode::list);
    selection.clear();
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(selection.isEmpty());

    state->setMode(ViewMode::columns);
    // In columns the sideways keys leave the folder: left asks for the parent and right opens the
    // selected folder through the open action, instead of unfolding it in place.
    press(Qt::Key_Left);
    EXPECT_EQ(ups, 1);
    state->click(folder, false, false);
    press(Qt::Key_Right);
    EXPECT_EQ(opened, QStringList { folder.path });
}

TEST_F(Pane, ArrowsReachTheirOwnActionsWithCtrl)
{
    // Ctrl+Down is "open" (a file action), not a move.
    EXPECT_TRUE(press(Qt::Key_Down, Qt::ControlModifier));
    // The key was taken although nothing is selected, and it must not select the first entry as a
    // plain Down does next.
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(selection.paths(), QStringList { state->visible()[0].path });
    EXPECT_FALSE(press(Qt::Key_Up, Qt::ControlModifier)); // the page's "up" handles it
}

// Another folder or tab starts without the keyboard cursor of the last one: ↓ goes on from
// the last chosen entry, not from where the arrows left off before.
TEST_F(Pane, AResetPaneHasNoKeyboardCursor)
{
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(state->nav().cursor(), std::optional(QStringLiteral("/d/b.txt")));
    state->reset(QStringLiteral("/d"), readyFuture(QList<FileEntry>(state->listing())));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state->status() == FilesPaneState::Status::ready; }));
    EXPECT_EQ(state->nav().cursor(), std::nullopt);
    const auto& v = state->visible();
    state->click(v[2], false, false); // b.txt
    state->click(v[4], true, false); // and scan.HEIC
    // Had the cursor stayed on b.txt, which is selected again, Down would reach scan.PNG. Starting
    // from the last chosen entry, it stops at the end of the list, on scan.HEIC.
    press(Qt::Key_Down);
    EXPECT_EQ(selection.paths(), QStringList { QStringLiteral("/d/scan.HEIC") });
}

// The pane passes each entry to the action that fits its type, and to that one alone: every list
// ends up with exactly one path.
TEST_F(Pane, DoubleClickTargets)
{
    const auto& v = state->visible();
    state->openItem(v[3]); // scan.PNG
    state->openItem(v[4]); // scan.HEIC
    state->openItem(v[1]);
    EXPECT_EQ(viewed, QStringList { "/d/scan.PNG" });
    EXPECT_EQ(looked, QStringList { "/d/scan.HEIC" });
    EXPECT_EQ(opened, QStringList { "/d/a.txt" });
}

TEST_F(Pane, OnlyHiddenEntriesLeaveNothingVisible)
{
    state->setListing(readyFuture(QList<FileEntry> { listed(".a"), listed(".b", true) }));
    // Waits for the size because the status may still be ready from the constructor's six entries.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state->listing().size() == 2; }));
    EXPECT_TRUE(state->visible().isEmpty());
    // The full listing is kept, so showing hidden entries needs no new one.
    state->setShowHidden(true);
    EXPECT_EQ(state->visible().size(), 2);
}

// The slow listing is replaced before it ends. Its late result must change neither the status nor
// the error of the one that took its place.
TEST_F(Pane, AFailedListingCarriesTheErrorAndAStaleOneIsIgnored)
{
    QPromise<QList<FileEntry>> slow;
    slow.start();
    state->setListing(slow.future());
    state->setListing(failedFuture<QList<FileEntry>>(AppError(QStringLiteral("Pasta não encontrada"))));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return state->status() == FilesPaneState::Status::failed; }));
    // A watcher added after the pane's hears of the late listing after the pane did.
    QFutureWatcher<QList<FileEntry>> late;
    late.setFuture(slow.future());
    // Connecting after setFuture loses no signal here, since `slow` has not finished yet.
    QSignalSpy arrived(&late, &QFutureWatcherBase::finished);
    slow.addResult(QList<FileEntry> { listed("late") });
    slow.finish();
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_EQ(state->status(), FilesPaneState::Status::failed);
    EXPECT_EQ(state->error(), QStringLiteral("Pasta não encontrada"));
}
