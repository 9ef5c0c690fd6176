// The page at the window's minimum width: the current folder, every tool button and the current
// tab stay whole; and at its first width with the terminals on the right, the list's names.
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/breadcrumb.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "explorer/widgets/tab_strip.h"
#include "files/widgets/file_row_delegates.h"
#include "files/widgets/files_pane.h"
#include "test_support.h"
#include "ui/tool_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

class NarrowPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        qputenv("HOME", dir.path().toUtf8());
        deep = dir.path() + "/projetos/cliente/servicos/backend/modulos/faturamento";
        QDir().mkpath(deep);
        window.resize(1000, 560);
        page = new ExplorerPage(&window);
        page->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void settle()
    {
        ASSERT_TRUE(pellara::test::waitUntil(
            [&] { return page->filesPane() && page->filesPane()->shownState() != QLatin1String("pending"); }));
    }
    // `w`'s rectangle in `ancestor`'s coordinates.
    static QRect rectIn(const QWidget* w, const QWidget* ancestor)
    {
        return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
    }
    QTemporaryDir dir;
    QString deep;
    QWidget window;
    ExplorerPage* page = nullptr;
};

} // namespace

TEST_F(NarrowPage, TheCurrentFolderStaysWholeInTheBreadcrumb)
{
    settle();
    page->state().navigate(deep);
    settle();
    // The toolbar may rebuild its controls on every redraw: look them up each time.
    QAbstractButton* last = nullptr;
    const QWidget* viewport = nullptr;
    const bool whole = pellara::test::waitUntil([&] {
        last = nullptr;
        auto* crumbs = page->toolbar()->findChild<Breadcrumb*>();
        viewport = crumbs ? crumbs->findChild<QScrollArea*>()->viewport() : nullptr;
        if (!viewport)
            return false;
        for (QAbstractButton* b : viewport->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("faturamento"))
                last = b;
        return last && viewport->rect().contains(rectIn(last, viewport));
    });
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(whole) << "the last crumb is cut or scrolled away: at " << rectIn(last, viewport).x() << " width "
                       << last->width() << " in " << viewport->width();
    EXPECT_GE(last->width(), last->fontMetrics().horizontalAdvance(last->text()));
}

// On a 1024 × 700 screen a long path gives way in its middle: the first crumb and the current
// folder both stay whole, and no crumb shown is cut by the row's edge.
TEST_F(NarrowPage, TheFirstCrumbStaysWholeOnASmallScreen)
{
    // A home with a short name, as a user's is.
    const QString home = dir.path() + "/ana";
    const QString path = home + "/projetos/cliente/servicos/backend/modulos/faturamento";
    QDir().mkpath(path);
    qputenv("HOME", home.toUtf8());
    delete page;
    window.resize(1024, 670);
    page = new ExplorerPage(&window);
    page->resize(window.size());
    page->show();
    settle();
    page->state().navigate(path);
    settle();
    const QString first = QStringLiteral("ana");
    const bool whole = pellara::test::waitUntil([&] {
        auto* crumbs = page->toolbar()->findChild<Breadcrumb*>();
        const QWidget* viewport = crumbs ? crumbs->findChild<QScrollArea*>()->viewport() : nullptr;
        if (!viewport || crumbs->crumbs().size() < 3)
            return false;
        int shown = 0;
        for (const QAbstractButton* b : viewport->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(viewport))
                continue;
            // Nothing shown is cut by the row's edge.
            if (!viewport->rect().contains(rectIn(b, viewport)))
                return false;
            if (b->text() != first && b->text() != QStringLiteral("faturamento"))
                continue;
            const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 14;
            if (b->width() >= needed && viewport->rect().contains(rectIn(b, viewport)))
                ++shown;
        }
        return shown == 2;
    });
    EXPECT_TRUE(whole) << "the first crumb or the current folder is cut or scrolled away";
}

TEST_F(NarrowPage, ToolButtonsKeepTheirSizeAndNeverOverlap)
{
    settle();
    // The minimum window with the sidebar dragged wide, then wider windows up to just past the
    // point where the toolbar stops being compact.
    auto* splitter = page->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    for (int width = 1000; width <= 1300; width += 20) {
        window.resize(width, 560);
        page->resize(window.size());
        // These add up to more than the splitter's width. QSplitter shares the space out by
        // relative weight, so 420 asks for a wide sidebar and is not its final width in pixels.
        splitter->setSizes({ width == 1000 ? 420 : 225, width });
        // Runs the pending layout work, so the rectangles read below belong to this width.
        QApplication::processEvents();
        // Holds the buttons already checked at this width. Comparing each new one with them covers
        // every pair once. Touching is allowed: buttons 30 wide at x 0 and x 30 cover 0 to 29 and
        // 30 to 59, which do not intersect.
        QList<QRect> placed;
        for (const ToolButton* b : page->toolbar()->findChildren<ToolButton*>()) {
            if (!b->isVisibleTo(page->toolbar()))
                continue;
            const std::string what = b->accessibleName().toStdString() + " at " + std::to_string(width);
            EXPECT_GE(b->width(), b->sizeHint().width()) << what;
            const QRect r = rectIn(b, page->toolbar());
            for (const QRect& other : placed)
                EXPECT_FALSE(r.intersects(other)) << what;
            placed << r;
        }
        // Keeps the test from passing merely because the loop found few or no visible buttons.
        ASSERT_GE(placed.size(), 8);
    }
}

TEST_F(NarrowPage, ANewTabPastTheStripIsScrolledIntoViewAndTheWheelScrolls)
{
    settle();
    for (int i = 0; i < 14; ++i)
        page->state().newTab();
    TabStrip* strip = page->tabStrip();
    const auto* viewport = strip->findChild<QScrollArea*>()->viewport();
    auto currentShown = [&] {
        const QWidget* current = strip->tabWidgets().value(page->state().currentIndex());
        return current && viewport->rect().contains(rectIn(current, viewport));
    };
    ASSERT_TRUE(pellara::test::waitUntil(currentShown));
    // The arrow that leads back is offered once tabs overflow.
    const QList<ToolButton*> arrows = strip->findChildren<ToolButton*>();
    const bool backArrow = std::any_of(arrows.begin(), arrows.end(), [](const ToolButton* b) {
        return b->accessibleName() == QStringLiteral("Abas anteriores") && b->isVisible() && b->isEnabled();
    });
    const QScrollBar* bar = strip->findChild<QScrollArea*>()->horizontalScrollBar();
    EXPECT_TRUE(backArrow) << bar->value() << "/" << bar->maximum() << " strip " << strip->width() << " viewport "
                           << viewport->width() << " tabs " << strip->tabWidgets().size() << " content "
                           << strip->findChild<QScrollArea*>()->widget()->width() << " window " << window.width();
    // The wheel moves the strip back to the first tab.
    const QWidget* first = strip->tabWidgets().first();
    for (int i = 0; i < 60 && !viewport->rect().contains(rectIn(first, viewport)); ++i) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(viewport->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(const_cast<QWidget*>(viewport), &wheel);
    }
    EXPECT_TRUE(viewport->rect().contains(rectIn(first, viewport)));
}

// At the first window size with the terminals docked on the right and the details panel open,
// the list's rows keep room for the name: the date and then the size give way first.
TEST_F(NarrowPage, TheNameColumnKeepsItsRoomBesideTheDockAndTheDetails)
{
    test::writeFile(dir.path() + "/relatorio-trimestral-final.pdf", "x");
    window.resize(1280, 780);
    page->resize(window.size());
    page->state().setLayout(WorkspaceLayout::split);
    page->state().toggleDockPosition();
    ASSERT_EQ(page->state().dockPosition(), TerminalDockPosition::right);
    ASSERT_TRUE(page->state().detailsShown());
    settle();
    for (const ViewMode mode : { ViewMode::tree, ViewMode::list }) {
        page->state().setViewMode(mode);
        settle();
        FilesPane* pane = page->filesPane();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return pane->itemView() && pane->itemView()->isVisible(); }));
        QApplication::processEvents();
        const QRect row = pane->itemRect(0);
        const detail::RowGeometry g = detail::rowGeometry(row, mode, false, 0);
        EXPECT_GE(g.name.width(), 120) << "row " << row.width();
        EXPECT_FALSE(g.size.intersects(g.name));
        EXPECT_FALSE(g.date.intersects(g.name));
    }
}

// Beside the dock and the details the grid's cells are narrower than their least width: a
// cell is still tall enough for the picture and the name's two lines, so no name runs into
// the row below, and the navigator counts the columns drawn.
TEST_F(NarrowPage, IconCellsHoldTheirNamesBesideTheDockAndTheDetails)
{
    for (int i = 0; i < 12; ++i)
        test::writeFile(dir.path() + QStringLiteral("/relatorio trimestral de vendas %1.pdf").arg(i), "x");
    window.resize(1280, 780);
    page->resize(window.size());
    page->state().setLayout(WorkspaceLayout::split);
    page->state().toggleDockPosition();
    ASSERT_EQ(page->state().dockPosition(), TerminalDockPosition::right);
    ASSERT_TRUE(page->state().detailsShown());
    page->state().setViewMode(ViewMode::icons);
    page->state().reload();
    settle();
    FilesPane* pane = page->filesPane();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return pane->itemView() && pane->itemView()->isVisible(); }));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return pane->state().visible().size() == 13; }));
    auto* grid = static_cast<QAbstractItemView*>(pane->itemView());
    grid->doItemsLayout();
    const QFontMetrics label(detail::gridLabelFont(grid->font()));
    const int columns = pane->state().nav().columns();
    ASSERT_LT(pane->itemRect(0).width(), detail::gridMinCell); // the narrow case
    for (int i = 0; i < 13; ++i) {
        const QRect cell = pane->itemRect(i);
        const detail::GridGeometry g = detail::gridGeometry(cell, label);
        EXPECT_TRUE(cell.contains(g.label)) << i << " cell " << cell.height() << " label " << g.label.bottom();
        EXPECT_LT(g.icon.bottom(), g.label.top()) << i;
        EXPECT_EQ(cell.top() == pane->itemRect(0).top(), i < columns) << i; // the navigator's columns
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(cell.intersects(pane->itemRect(j))) << i << " and " << j;
    }
}

// A narrowing row gives up the date, then the size; the name keeps 120 points while it can.
TEST(RowColumns, TheNameGivesWayLast)
{
    const struct {
        int width;
        bool size;
        bool date;
    } cases[] = { { 800, true, true }, { 433, true, true }, { 432, true, false }, { 293, true, false },
        { 292, false, false }, { 200, false, false } };
    for (const ViewMode mode : { ViewMode::tree, ViewMode::list })
        for (const auto& c : cases) {
            const detail::RowGeometry g = detail::rowGeometry(QRect(0, 0, c.width, 30), mode, false, 0);
            EXPECT_EQ(!g.size.isEmpty(), c.size) << c.width;
            EXPECT_EQ(!g.date.isEmpty(), c.date) << c.width;
            EXPECT_GE(g.name.width(), 120) << c.width;
            if (c.date)
                EXPECT_LT(g.size.right(), g.date.left()) << c.width;
            if (c.size)
                EXPECT_LT(g.name.right(), g.size.left()) << c.width;
        }
}

