// Closing the main window never leaves the application unreachable.
#include "linux/quit_signals.h"
#include "main_window.h"
#include "menu_bar_item.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "test_support.h"

#include <QMenu>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>

TEST(HostWindow, FirstSizeAndMinimum)
{
    // A geometry stored by an earlier test would otherwise replace the first size.
    QSettings().remove(QStringLiteral("PellaraExplorerJanela"));
    host::MainWindow window;
    EXPECT_EQ(window.size(), QSize(1280, 780));
    EXPECT_EQ(window.minimumSize(), QSize(1000, 560));
}

TEST(HostWindow, CloseLeavesFullScreenThenHidesWhileATrayExists)
{
    host::MainWindow window;
    // The tray check is replaced, so the result does not depend on the desktop the test runs on.
    window.setTrayAvailable([] { return true; });
    window.showFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // close() returns false when the window refuses to close. The first call only leaves full
    // screen; the second hides the window, yet still refuses, so the application keeps running.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());

    // The tray item must be able to bring the hidden window back, or hiding would leave it out of
    // reach.
    host::MenuBarItem tray(&window);
    tray.open();
    EXPECT_TRUE(window.isVisible());
}

TEST(HostWindow, GeometryIsRememberedUnderItsName)
{
    {
        // The inner scope destroys this window before the next is built, so the size can travel
        // only through the settings.
        host::MainWindow window;
        window.setTrayAvailable([] { return true; });
        window.resize(1100, 600);
        window.show();
        window.close();
    }
    EXPECT_FALSE(QSettings().value(QStringLiteral("PellaraExplorerJanela")).toByteArray().isEmpty());
    host::MainWindow again;
    EXPECT_EQ(again.size(), QSize(1100, 600));
}

TEST(HostWindow, TrayMenuTextsAndUpdateRequest)
{
    host::MainWindow window;
    host::MenuBarItem tray(&window);
    QStringList texts;
    // Separators are written as a dash so that their position in the menu is compared too.
    for (const QAction* action : tray.menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(texts, (QStringList { "Abrir Pellara Explorer", "Procurar atualização…", "—", "Sair" }));
    EXPECT_EQ(tray.item()->toolTip(), QStringLiteral("Pellara Explorer"));

    int requests = 0;
    const pellara::MethodChannel app(pellara::channels::app);
    // The test stands in for App's end of the channel and counts the requests.
    app.setMethodCallHandler([&](const QString& method, const QVariant&, pellara::MethodReply reply) {
        if (method == QLatin1String("checkForUpdates"))
            ++requests;
        reply(pellara::MethodResult::success());
    });
    // Index 1 is the update entry in the list checked above.
    tray.menu()->actions().at(1)->trigger();
    EXPECT_TRUE(pellara::test::waitUntil([&] { return requests == 1; }));
    // The window was never shown in this test, so the menu entry itself must have opened it.
    EXPECT_TRUE(window.isVisible());
    // The handler refers to a local counter, so it is removed before that goes out of scope.
    app.setMethodCallHandler({});
}

namespace {

// Runs the application's event loop until it quits; 7 when it had to be stopped because the
// quit never went through.
int runUntilQuit()
{
    // A local timer stops when the function returns, so it cannot end the event loop of a later
    // test.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    stuck.start(10000);
    return QApplication::exec();
}

} // namespace

TEST(HostWindow, SairQuitsAlthoughATrayExistsAndSavesTheGeometry)
{
    QSettings().remove(QStringLiteral("PellaraExplorerJanela"));
    host::MainWindow window;
    window.setTrayAvailable([] { return true; });
    window.resize(1111, 611);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    host::MenuBarItem tray(&window);
    // Posted to run once the event loop has started, since quitting before exec() would have no
    // effect. A size of 1111 × 611 is unlike those of the other tests, so finding it again proves
    // that this run saved it.
    QTimer::singleShot(0, &tray, [&tray] { tray.quit(); });
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_FALSE(window.isVisible());
    host::MainWindow again;
    EXPECT_EQ(again.size(), QSize(1111, 611));
}

TEST(HostWindow, TerminationSignalQuitsLikeSair)
{
    host::MainWindow window;
    window.setTrayAvailable([] { return true; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Must come before the signal is raised: the default action of SIGTERM would end the test
    // process.
    host::quitOnTerminationSignals();
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_FALSE(window.isVisible());
}
