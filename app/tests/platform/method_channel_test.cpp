/*
 * Exercises a method channel inside one process, with the app end and the host end joined only by
 * a shared channel name. A handler set on one end answers calls made from the other, and the
 * answer or the failure comes back through a QFuture. The tests install a handler, call
 * invokeMethod, then await the value or hand the future to failure() to get at the PlatformError.
 * Handlers stay installed after the temporary channel object that set them is gone, so the fixture
 * removes those of both ends after each test.
 */
#include "core/app_error.h"
#include "platform/method_channel.h"
#include "test_support.h"

#include <QDateTime>
#include <QPoint>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::await;

namespace {

const QString channelName = QStringLiteral("tech.pellara.explorer/test");

// A new object for each call is enough: a handler set through one temporary answers calls made
// through another, because the name and the end tie them together, not the object.
MethodChannel appEnd()
{
    return MethodChannel(channelName);
}
MethodChannel hostEnd()
{
    return MethodChannel(channelName, MethodChannel::End::host);
}

// The PlatformError a failed call carries.
PlatformError failure(QFuture<QVariant> future)
{
    // await rethrows what the future holds. An exception of another type is not caught here and
    // goes on to the test.
    try {
        await(future);
    } catch (const PlatformError& e) {
        return e;
    }
    // Reached when the call succeeded. ADD_FAILURE records that without leaving the function, so
    // an empty error is returned and the caller's own comparisons still run.
    ADD_FAILURE() << "the call did not fail with a PlatformError";
    return PlatformError({}, {});
}

class MethodChannelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty handler removes the installed one. A handler left behind would answer the next
        // test's calls, since the channel name is the same, and some handlers hold references to
        // locals of a finished test.
        appEnd().setMethodCallHandler({});
        hostEnd().setMethodCallHandler({});
    }
};

} // namespace

TEST_F(MethodChannelTest, EachCodecKindTravelsBothWays)
{
    hostEnd().setMethodCallHandler([](const QString&, const QVariant& args, MethodReply reply) {
        reply(MethodResult::success(args)); // echo
    });
    // The integer 1 << 40 does not fit in 32 bits, and the byte array is given its length because
    // its first byte is zero, which would end a C string. Nulls are sent alone, in a list and in a
    // map.
    const QList<QVariant> values = {
        QVariant(),
        QVariant(true),
        QVariant(42),
        QVariant(qint64(1) << 40),
        QVariant(2.5),
        QVariant(QStringLiteral("ação")),
        QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QVariantList { 1, QStringLiteral("a"), QVariant() }),
        QVariant(QVariantMap { { "k", QVariantList { QByteArray("x") } }, { "n", QVariant() } }),
    };
    for (const QVariant& value : values) {
        const QVariant answer = await(appEnd().invokeMethod(QStringLiteral("echo"), value));
        EXPECT_EQ(answer, value) << value.typeName();
    }
}

TEST_F(MethodChannelTest, ErrorAndNotImplementedAnswersAreTold)
{
    hostEnd().setMethodCallHandler([](const QString& method, const QVariant&, MethodReply reply) {
        if (method == QLatin1String("fail"))
            reply(MethodResult::error(QStringLiteral("file_op"), QStringLiteral("Sem permissão.")));
        else
            reply(MethodResult::notImplemented());
    });
    // Code and message reach the caller unchanged, and notImplemented() stays false, so a host
    // that failed can be told from one that lacks the method.
    const PlatformError error = failure(appEnd().invokeMethod(QStringLiteral("fail")));
    EXPECT_EQ(error.code(), QStringLiteral("file_op"));
    EXPECT_EQ(error.message(), QStringLiteral("Sem permissão."));
    EXPECT_FALSE(error.notImplemented());

    EXPECT_TRUE(failure(appEnd().invokeMethod(QStringLiteral("other"))).notImplemented());
}

TEST_F(MethodChannelTest, NoHandlerOnTheOtherEndIsNotImplemented)
{
    // A handler on the caller's own end does not answer its calls.
    appEnd().setMethodCallHandler(
        [](const QString&, const QVariant&, MethodReply reply) { reply(MethodResult::success(1)); });
    EXPECT_TRUE(failure(appEnd().invokeMethod(QStringLiteral("x"))).notImplemented());
    // The same handler does answer the host's call, which shows that it was installed and was
    // passed over for the app's call.
    EXPECT_EQ(await(hostEnd().invokeMethod(QStringLiteral("x"))), QVariant(1));
}

TEST_F(MethodChannelTest, AnswersFromWorkerThreadsArriveOnTheUiThread)
{
    hostEnd().setMethodCallHandler([](const QString&, const QVariant&, MethodReply reply) {
        // The reply is captured by copy because the handler may have returned before the worker
        // runs.
        QThreadPool::globalInstance()->start([reply] { reply(MethodResult::success(QStringLiteral("worker"))); });
    });
    QThread* deliveredOn = nullptr;
    // A continuation without a context runs on the thread that finishes the future, so the
    // recorded thread is the one where the answer was delivered. The captured local stays alive
    // because done is awaited below.
    QFuture<void> done = appEnd().invokeMethod(QStringLiteral("work")).then([&](const QVariant& value) {
        EXPECT_EQ(value.toString(), QStringLiteral("worker"));
        deliveredOn = QThread::currentThread();
    });
    await(done);
    EXPECT_EQ(deliveredOn, qApp->thread());
}

TEST_F(MethodChannelTest, HandlerRunsLaterAndOnlyTheFirstReplyCounts)
{
    bool handled = false;
    hostEnd().setMethodCallHandler([&](const QString&, const QVariant&, MethodReply reply) {
        handled = true;
        reply(MethodResult::success(1));
        // This second answer must be ignored: the future below yields 1, not 2.
        reply(MethodResult::success(2));
    });
    QFuture<QVariant> future = appEnd().invokeMethod(QStringLiteral("x"));
    EXPECT_FALSE(handled); // never inside the caller's frame
    EXPECT_EQ(await(future), QVariant(1));
    EXPECT_TRUE(handled);
}

TEST_F(MethodChannelTest, ValuesOutsideTheCodecAreRefused)
{
    bool handled = false;
    hostEnd().setMethodCallHandler([&](const QString& method, const QVariant&, MethodReply reply) {
        handled = true;
        reply(MethodResult::success(method == QLatin1String("point") ? QVariant(QPoint(1, 2)) : QVariant()));
    });
    // The first value is refused by itself, the second because of a point nested in a map. Both
    // calls fail before reaching the handler, so handled is checked before the third call, whose
    // arguments are fine but whose answer is a point.
    EXPECT_EQ(failure(appEnd().invokeMethod(QStringLiteral("x"), QDateTime::currentDateTime())).code(),
        QStringLiteral("codec"));
    EXPECT_EQ(failure(appEnd().invokeMethod(QStringLiteral("x"), QVariantMap { { "d", QPoint() } })).code(),
        QStringLiteral("codec"));
    EXPECT_FALSE(handled);
    EXPECT_EQ(failure(appEnd().invokeMethod(QStringLiteral("point"))).code(), QStringLiteral("codec"));
}

TEST_F(MethodChannelTest, ReplacingAndRemovingTheHandler)
{
    hostEnd().setMethodCallHandler([](const QString&, const QVariant&, MethodReply r) { r(MethodResult::success(1)); });
    hostEnd().setMethodCallHandler([](const QString&, const QVariant&, MethodReply r) { r(MethodResult::success(2)); });
    // The second handler replaced the first instead of joining it, so the answer is 2. Removing it
    // brings back the state of an end without a handler.
    EXPECT_EQ(await(appEnd().invokeMethod(QStringLiteral("x"))), QVariant(2));
    hostEnd().setMethodCallHandler({});
    EXPECT_TRUE(failure(appEnd().invokeMethod(QStringLiteral("x"))).notImplemented());
}
