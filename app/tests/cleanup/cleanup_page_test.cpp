// The cleanup page clicked through under the offscreen platform, against the real engine.
#include "accessibility.h"
#include "cleanup/cleanup_state.h"
#include "cleanup/widgets/cleanup_page.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "test_support.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListView>
#include <QPointer>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Waits for a visible confirmation among the top-level windows, since it need not be there right
// after the click. Gives null when the wait runs out, so callers assert on the result before using
// it.
ConfirmDialog* openDialog()
{
    ConfirmDialog* found = nullptr;
    (void)pellara::test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Finds a chip by its exact label. Null while there is no such chip, which lets the call serve
// directly as a waitUntil condition.
Chip* chipNamed(CleanupPage& page, const QString& label)
{
    for (QWidget* w : page.chips())
        if (auto* chip = qobject_cast<Chip*>(w); chip && chip->text() == label)
            return chip;
    return nullptr;
}

} // namespace

// Follows two files from the scan to the trash: ticking by mouse, keyboard and "Selecionar tudo",
// one cancelled confirmation, then an accepted one. The steps build on each other's ticks, so
// their order matters.
TEST(CleanupPage, TicksConfirmAndMoveToTheTrash)
{
    test::EngineFixture engine;
    // The sizes are in KB: 10485760 / 1048576 gives the 10.0 GB expected below, and 6291456 the
    // 6.0 GB free.
    engine.addTool(QStringLiteral("df"), test::EngineFixture::dfOutput({ "/dev/sda1 ext4 10485760 4194304 6291456 40% /" }));
    // The sizes differ so that the button's total tells which rows are ticked: 1.0 KB is the small
    // file, 3.0 KB both.
    test::writeFile(engine.cacheDir() + "/big.bin", QByteArray(2048, 'b'));
    test::writeFile(engine.cacheDir() + "/small.bin", QByteArray(1024, 's'));
    auto client = engine.client();
    QWidget window;
    window.resize(1000, 700);
    auto* page = new CleanupPage(CleanupState::of(*client), &window);
    page->resize(window.size());
    window.show();
    EXPECT_EQ(page->shownState(), QStringLiteral("empty"));
    // The chips and the disk line arrive after the page is shown, so each is waited for before it
    // is read.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return chipNamed(*page, QStringLiteral("Caches do usuário")); }));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->diskTexts().size() == 1; }));
    EXPECT_EQ(page->diskTexts(), QStringList { "Disco do sistema|6.0 GB livres de 10.0 GB" });

    // Each chip tells where its folder lives; the chosen one's folder is shown under the chips.
    EXPECT_TRUE(chipNamed(*page, QStringLiteral("Caches do usuário"))->toolTip().endsWith("/.cache"));
    EXPECT_EQ(page->folderLine(), QString());
    QTest::mouseClick(chipNamed(*page, QStringLiteral("Caches do usuário")), Qt::LeftButton);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("result"); }));
    EXPECT_TRUE(page->folderLine().startsWith("Pasta: ")) << page->folderLine().toStdString();
    EXPECT_TRUE(page->folderLine().endsWith("/.cache")) << page->folderLine().toStdString();
    EXPECT_TRUE(chipNamed(*page, QStringLiteral("Caches do usuário"))->isChecked());
    EXPECT_FALSE(page->trashButton()->isEnabled());
    // A click on the second row ticks it; "Selecionar tudo" turns indeterminate.
    QListView* list = page->list();
    // An item view takes its mouse events on the viewport, and visualRect() is in the viewport's
    // coordinates. Row 1 holds the small file, as the 1.0 KB below shows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(page->selectAll()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page->trashButton()->text(), QStringLiteral("Mover 1 para a Lixeira (1.0 KB)"));
    // From the keyboard: Space on the current row ticks it.
    list->setFocus();
    // Making row 0 current does not tick it; the first Space does, which completes the pair, and
    // the second takes it back, leaving row 1 ticked.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(page->selectAll()->checkState(), Qt::Checked);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(page->selectAll()->checkState(), Qt::PartiallyChecked);
    // From the partial state one click ticks the rest, not clears it: 2048 + 1024 bytes are the
    // 3.0 KB.
    page->selectAll()->click();
    EXPECT_EQ(page->selectAll()->checkState(), Qt::Checked);
    EXPECT_EQ(page->trashButton()->text(), QStringLiteral("Mover 2 para a Lixeira (3.0 KB)"));
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    // Cancelling changes nothing.
    page->trashButton()->click();
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mover para a Lixeira?"));
    EXPECT_EQ(dialog->text(), QStringLiteral("2 itens, 3.0 KB."));
    EXPECT_EQ(test::unnamedControls(dialog), QStringList());
    dialog->cancelButton()->click();
    // Gives work queued by the click a chance to run, so that a move started by mistake could show
    // in the count.
    QApplication::processEvents();
    EXPECT_EQ(QDir(engine.cacheDir()).entryList(QDir::Files).size(), 2);

    // Nothing is ticked again: the selection has to survive the cancelled dialog for both files to
    // reach the trash.
    page->trashButton()->click();
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return QDir(engine.trashFiles()).entryList(QDir::Files).size() == 2; }));
    // The files reach the trash before the page need know of it, so the emptied list is a second
    // wait.
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return page->shownState() == QLatin1String("result") && list->model()->rowCount() == 0; }));
    EXPECT_EQ(page->trashButton()->text(), QStringLiteral("Mover 0 para a Lixeira (0 B)"));
    EXPECT_FALSE(page->selectAll()->isEnabled());
}

// In a 1024 × 700 window (the page beside the sidebar) every chip shows its whole text: the
// row wraps instead of squeezing them.
TEST(CleanupPage, ChipsAreWholeOnASmallScreen)
{
    test::EngineFixture engine;
    engine.addTool(QStringLiteral("df"), test::EngineFixture::dfOutput({ "/dev/sda1 ext4 10485760 4194304 6291456 40% /" }));
    auto client = engine.client();
    QWidget window;
    // The page's share of the window once the sidebar has taken its part.
    window.resize(794, 670);
    auto* page = new CleanupPage(CleanupState::of(*client), &window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return chipNamed(*page, QStringLiteral("Caches do usuário")); }));
    // Lets the layout place the new chips before their geometry is read.
    QApplication::processEvents();
    const QList<QWidget*> chips = page->chips();
    // Without a minimum, the loop below would pass on an empty list.
    ASSERT_GE(chips.size(), 4);
    for (const QWidget* chip : chips) {
        // Mapped to the page's coordinates, because a chip's own position is relative to its
        // parent.
        const QRect r(chip->mapTo(page, QPoint(0, 0)), chip->size());
        const std::string what = qobject_cast<const Chip*>(chip)->text().toStdString();
        // The width rules out a squeezed chip, and the containment one pushed past the page's
        // edge; either check alone would miss the other case.
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << what;
        EXPECT_TRUE(page->rect().contains(r)) << what;
    }
}

// With no engine to answer, the page has to say so in the disk line and show no chips. A target
// chosen earlier must not carry over to a page built later on the same client.
TEST(CleanupPage, RebuiltPageStartsFromNoTargetAndEngineDownIsSaid)
{
    auto nothing = test::EngineFixture::clientOfNothing();
    QWidget window;
    auto* page = new CleanupPage(CleanupState::of(*nothing), &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] {
        const QStringList t = page->diskTexts();
        return t.size() == 1 && t[0].startsWith(QStringLiteral("Engine indisponível: "));
    }));
    EXPECT_TRUE(page->chips().isEmpty());
    // The target is set through the state because there is no chip to click.
    CleanupState::of(*nothing).scan(CleanupTarget { QStringLiteral("x"), QStringLiteral("X") });
    delete page;
    page = new CleanupPage(CleanupState::of(*nothing), &window);
    EXPECT_EQ(page->shownState(), QStringLiteral("empty"));
    EXPECT_FALSE(CleanupState::of(*nothing).chosen());
}

// The removal belongs to the state, not to the page that started it: a page built in the middle of
// a pass has to pick up its results and progress, and see it through to the end.
TEST(CleanupPage, RemovalGoesOnWhileThePageIsRebuilt)
{
    test::EngineFixture engine;
    engine.addTool(QStringLiteral("df"), test::EngineFixture::dfOutput({ "/dev/sda1 ext4 10485760 4194304 6291456 40% /" }));
    for (const char* name : { "a.log", "b.log", "c.log" })
        test::writeFile(engine.cacheDir() + QLatin1Char('/') + QLatin1String(name), "x");
    auto client = engine.client();
    CleanupState& state = CleanupState::of(*client);
    QWidget window;
    auto* page = new CleanupPage(state, &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return chipNamed(*page, QStringLiteral("Caches do usuário")); }));
    chipNamed(*page, QStringLiteral("Caches do usuário"))->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->shownState() == QLatin1String("result"); }));
    page->selectAll()->click();
    page->trashButton()->click();
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    // The section is left and shown again as soon as the pass starts, before any move answered.
    QString shownMeanwhile;
    // Starts as true so that the false expected later can only come from the rebuilt page's
    // button.
    bool buttonEnabled = true;
    // Rebuilds the page once, at the first signal with the pass running and nothing moved yet; the
    // filled text blocks a second rebuild. `page` is captured by reference, so the lines after
    // this work on the new page.
    QMetaObject::Connection rebuild = QObject::connect(&state, &CleanupState::removingChanged, [&] {
        if (!state.removing() || state.removeDone() != 0 || !shownMeanwhile.isEmpty())
            return;
        delete page;
        page = new CleanupPage(state, &window);
        shownMeanwhile = page->shownState() + QLatin1Char('|') + page->trashButton()->text();
        buttonEnabled = page->trashButton()->isEnabled();
    });
    dialog->confirmButton()->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !shownMeanwhile.isEmpty(); }));
    // The lambda refers to this test's local variables and has no receiver object, so the
    // connection must not outlive them.
    QObject::disconnect(rebuild);
    // The label counts the item under way, not those finished: with 0 done of 3 it reads "1 de 3".
    EXPECT_EQ(shownMeanwhile, QStringLiteral("result|Movendo 1 de 3…"));
    EXPECT_FALSE(buttonEnabled);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return QDir(engine.trashFiles()).entryList(QDir::Files).size() == 3; }));
    // Read from the rebuilt page, whose list must empty although another page started the removal.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !state.removing() && page->list()->model()->rowCount() == 0; }));
}
