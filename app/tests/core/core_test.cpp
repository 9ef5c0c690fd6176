/*
 * Checks how futures, errors and coroutines work together, and that file names of arbitrary bytes
 * survive conversion to text and back. Some tests start from futures that are already settled;
 * others drive a QPromise by hand, so the test decides when the result, the finish or the
 * cancellation arrives. Delivery can need the Qt event loop, so those tests wait for an outcome
 * before they check it.
 */
#include "core/async.h"
#include "core/path_bytes.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pellara;

TEST(Async, FailedFutureKeepsThePlatformCode)
{
    QFuture<int> f = failedFuture<int>(PlatformError(QStringLiteral("file_op"), QStringLiteral("sem espaço")));
    try {
        test::await(f);
        FAIL() << "expected a failure";
    } catch (const PlatformError& e) {
        // If the future rethrew only a base type, this handler would not match and the code would
        // be lost.
        EXPECT_EQ(e.code(), QStringLiteral("file_op"));
        EXPECT_EQ(e.message(), QStringLiteral("sem espaço"));
    }
}

TEST(PathBytes, InvalidBytesRoundTripAndValidTextIsPlainUtf8)
{
    // Apart from the ASCII, é and emoji cases these are invalid UTF-8, so decoding must keep each
    // bad byte instead of putting a replacement character in its place.
    const QByteArray cases[] = { "plain/ascii", "caf\xc3\xa9", "caf\xe9-\xff", "\xed\xa0\x80 surrogate bytes",
        "\xf0\x9f\x98\x80 emoji", "trunc\xe2\x82", "\xc0\xaf overlong" };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(encodePath(decodePath(bytes)), bytes) << bytes.toHex().constData();
    EXPECT_EQ(decodePath("caf\xc3\xa9"), QStringLiteral("café"));
    // An invalid byte becomes a lone low surrogate, 0xDC00 plus the byte. Valid UTF-8 never
    // decodes to one, so encoding can turn it back without ambiguity.
    EXPECT_EQ(decodePath("\xff").at(0).unicode(), 0xDCFF);
}

TEST(Async, ReadyFutureOfAListIsOneResult)
{
    const QList<int> list { 1, 2, 3 };
    QFuture<QList<int>> f = readyFuture(list);
    EXPECT_EQ(test::await(f), list);
    EXPECT_EQ(f.resultCount(), 1);
}

namespace {

QCoro::Task<int> addAfterTwoSteps(QFuture<int> first, QFuture<int> second)
{
    const int a = co_await pellara::settled(first);
    const int b = co_await pellara::settled(second);
    co_return a + b;
}

QCoro::Task<QString> errorOf(QFuture<int> future)
{
    try {
        co_await pellara::settled(future);
    } catch (const pellara::AppError& e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace

TEST(Async, WhenFinishedCallsBackWhileItsContextLives)
{
    QPromise<int> promise;
    promise.start();
    int seen = 0;
    {
        QObject context;
        pellara::whenFinished(promise.future(), &context,
                              [&](const QFuture<int>& f) { seen = pellara::resultOrError(f); });
        promise.addResult(7);
        promise.finish();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen != 0; }));
    }
    EXPECT_EQ(seen, 7);
}

TEST(Async, WhenFinishedNeverCallsAGoneContext)
{
    QPromise<int> promise;
    promise.start();
    bool called = false;
    auto context = std::make_unique<QObject>();
    pellara::whenFinished(promise.future(), context.get(), [&](const QFuture<int>&) { called = true; });
    // The context dies before there is a result, so the callback must be dropped although the
    // future finishes later.
    context.reset();
    promise.addResult(1);
    promise.finish();
    // The same future through a second watcher proves the finish was delivered.
    QObject probe;
    bool delivered = false;
    pellara::whenFinished(promise.future(), &probe, [&](const QFuture<int>&) { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }));
    EXPECT_FALSE(called);
}

TEST(Async, CoroutineStepsRunInOrderOnRealFutures)
{
    QPromise<int> first, second;
    first.start();
    second.start();
    QCoro::Task<int> task = addAfterTwoSteps(first.future(), second.future());
    // The second result comes from a nested timer, after the first, so the steps complete in turn:
    // 2, then 2 + 40 = 42.
    QTimer::singleShot(5, [&] {
        first.addResult(2);
        first.finish();
        QTimer::singleShot(5, [&] {
            second.addResult(40);
            second.finish();
        });
    });
    int sum = 0;
    // The lambda captures nothing: parameters live in the coroutine's frame, while captures would
    // die with the temporary lambda. out remains a reference, so sum must outlive the task.
    pellara::detach([](QCoro::Task<int> t, int& out) -> QCoro::Task<> { out = co_await std::move(t); }(
        std::move(task), sum));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sum != 0; }));
    EXPECT_EQ(sum, 42);
}

TEST(Async, SettledThrowsTheErrorAndACancellation)
{
    QString failed, canceled;
    pellara::detach([](QString& out) -> QCoro::Task<> {
        out = co_await errorOf(pellara::failedFuture<int>(pellara::AppError(QStringLiteral("sem espaço"))));
    }(failed));
    QPromise<int> promise;
    promise.start();
    pellara::detach([](QFuture<int> f, QString& out) -> QCoro::Task<> { out = co_await errorOf(f); }(
        promise.future(), canceled));
    // Cancelled before it finishes, the future has no result to return, and settled must turn that
    // into an AppError.
    promise.future().cancel();
    promise.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty() && !canceled.isEmpty(); }));
    EXPECT_EQ(failed, QStringLiteral("sem espaço"));
    EXPECT_EQ(canceled, QStringLiteral("Operação cancelada."));
}
