#include "fixture.h"

#include "core/async.h"
#include "files/file_selection.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"
#include "ui/draggable_entry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

using namespace pellara;
using pellara::test::writeFile;

namespace {

class PaneDropTest : public pellara::test::FilesFixture { };

// A drop on a real pane: the outline shows only over a folder that accepts the payload, and
// letting go moves every dragged item into it.
TEST_F(PaneDropTest, DroppingThreeSelectedFilesOnAFolderMovesThemAll)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    writeFile(at("c.txt"), "c");
    QDir(work()).mkdir("alvo");
    FileSelection selection;
    FilesPaneActions actions;
    // The folder read on the pool, as the engine's listing arrives: after the drop the pane
    // reads it again itself.
    actions.list = [](const QString& folder) { return QtConcurrent::run([folder] { return entries(folder); }); };
    FilesPane pane(work(), ViewMode::list, false, selection, actions);
    pane.resize(700, 400);
    pane.setListing(actions.list(work()));
    pane.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return pane.shownState() == QLatin1String("items"); }, 5000));
    auto* view = qobject_cast<QAbstractItemView*>(pane.itemView());
    ASSERT_NE(view, nullptr);
    const DraggableEntry* drag = view->findChild<DraggableEntry*>();
    ASSERT_NE(drag, nullptr);

    const QStringList payload = { at("a.txt"), at("b.txt"), at("c.txt") };
    std::unique_ptr<QMimeData> data(DraggableEntry::payloadData(payload));
    const QPoint onFolder = view->visualRect(view->model()->index(0, 0)).center(); // "alvo"
    const QPoint onFile = view->visualRect(view->model()->index(1, 0)).center();

    QDragEnterEvent enter(onFile, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(drag->outline()->isVisible());
    QDragMoveEvent overFolder(onFolder, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &overFolder);
    EXPECT_TRUE(overFolder.isAccepted());
    EXPECT_TRUE(drag->outline()->isVisible());

    QSignalSpy done(&pane.state().ops(), &FileWork::worked);
    QDropEvent drop(QPointF(onFolder), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_FALSE(drag->outline()->isVisible());
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    EXPECT_EQ(names(at("alvo")), QStringList({ "a.txt", "b.txt", "c.txt" }));
    EXPECT_EQ(names(work()), QStringList({ "alvo" }));
    EXPECT_EQ(view->model()->rowCount(), 1); // the rows show the folder as it now is

    // A folder never accepts a payload that holds it.
    std::unique_ptr<QMimeData> itself(DraggableEntry::payloadData({ at("alvo") }));
    QDragMoveEvent overItself(
        view->visualRect(view->model()->index(0, 0)).center(), Qt::MoveAction, itself.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &overItself);
    EXPECT_FALSE(overItself.isAccepted());
    EXPECT_FALSE(drag->outline()->isVisible());
}

// A drag starts on the turn after the pointer moved far enough, outside the view's event
// handling, and carries every selected path when a selected item is dragged.
TEST_F(PaneDropTest, ADragStartsAfterTheMoveWithTheSelectedPaths)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    writeFile(at("c.txt"), "c");
    FileSelection selection;
    FilesPane pane(work(), ViewMode::list, false, selection, {});
    pane.resize(700, 400);
    pane.setListing(readyFuture(entries(work())));
    pane.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return pane.shownState() == QLatin1String("items"); }, 5000));
    auto* view = qobject_cast<QAbstractItemView*>(pane.itemView());
    ASSERT_NE(view, nullptr);
    auto* drag = view->findChild<DraggableEntry*>();
    ASSERT_NE(drag, nullptr);
    selection.set({ at("a.txt"), at("c.txt") });
    QSignalSpy starting(drag, &DraggableEntry::dragStarting);
    const QPoint onC = pane.itemRect(2).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, onC);
    QTest::mouseMove(view->viewport(), onC + QPoint(0, QApplication::startDragDistance() + 4));
    EXPECT_EQ(starting.count(), 0); // not inside the move's handling
    ASSERT_TRUE(starting.wait(5000));
    EXPECT_EQ(starting.first().first().toStringList(), QStringList({ at("a.txt"), at("c.txt") }));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onC);
}

} // namespace
