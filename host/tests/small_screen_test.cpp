// The main window on a 1024 × 700 screen (the offscreen platform's screen is set by the
// executable's environment): it opens inside it, and a saved geometry from a larger screen
// is brought back inside.
#include "main_window.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString geometryKey = QStringLiteral("PellaraExplorerJanela");

void expectInsideTheScreen(host::MainWindow& window)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1024, 700));
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().x() << ","
                                                        << window.frameGeometry().y() << " "
                                                        << window.frameGeometry().width() << " × "
                                                        << window.frameGeometry().height();
    EXPECT_LE(window.minimumWidth(), area.width());
    EXPECT_LE(window.minimumHeight(), area.height());
}

} // namespace

TEST(SmallScreen, TheFirstWindowOpensInsideTheScreen)
{
    QSettings().remove(geometryKey);
    host::MainWindow window;
    expectInsideTheScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectInsideTheScreen(window);
    EXPECT_GE(window.width(), 1000); // still the whole width the screen has room for
}

TEST(SmallScreen, ASavedGeometryThatNoLongerFitsIsBroughtInside)
{
    {
        // As a larger screen left it: 1280 × 780 at -128, -40.
        host::MainWindow big;
        big.setMinimumSize(0, 0);
        big.setGeometry(-128, -40, 1280, 780);
        QSettings().setValue(geometryKey, big.saveGeometry());
    }
    host::MainWindow window;
    expectInsideTheScreen(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    expectInsideTheScreen(window);
}
