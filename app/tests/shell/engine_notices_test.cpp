// The message bar through an engine's deaths: a restart is told, a second death within a
// minute is told with "Reiniciar", and that action brings the engine and the folder back.
#include "core/app_error.h"
#include "engine_client/engine_client.h"
#include "engine_client/engine_supervisor.h"
#include "engine_fixture.h"
#include "shell/engine_notices.h"
#include "test_support.h"
#include "ui/message_bar.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

TEST(EngineNotices, TheBarTellsOfARestartAndOffersOneWhenItStaysStopped)
{
    qint64 now = 0;
    EngineSupervisor supervisor([&] { return now; });
    ASSERT_GT(test::await(supervisor.start(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    MessageBar bar;
    QObject context;
    int reloads = 0;
    showEngineNotices(supervisor, bar, &context, [&] { ++reloads; });
    EngineClient client(supervisor);
    QTemporaryDir dir;

    ASSERT_TRUE(test::killEngineAt(supervisor.address()));
    EXPECT_NO_THROW(test::await(client.list(dir.path())));
    EXPECT_EQ(bar.text(), QStringLiteral("O serviço de arquivos parou e foi reiniciado."));
    EXPECT_TRUE(bar.actionLabel().isEmpty());

    now += 5000;
    ASSERT_TRUE(test::killEngineAt(supervisor.address()));
    EXPECT_THROW(test::await(client.list(dir.path())), AppError);
    EXPECT_EQ(bar.text(), EngineSupervisor::stoppedAgainText);
    EXPECT_EQ(bar.actionLabel(), QStringLiteral("Reiniciar"));

    bar.runAction();
    ASSERT_TRUE(test::waitUntil([&] { return reloads == 1; }, 10000));
    EXPECT_EQ(bar.text(), QStringLiteral("O serviço de arquivos foi reiniciado."));
    EXPECT_NO_THROW(test::await(client.list(dir.path())));
    test::killEngineAt(supervisor.address());
}
