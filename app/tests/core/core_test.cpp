/*
 * Tests the helpers for futures and coroutines, the conversion of path bytes to text, and the
 * times of listed files. The asynchronous tests hold the promises themselves, so each decides when
 * and in what order a load ends. They then run the event loop through waitUntil() until a variable
 * written by the callback or coroutine changes. Those variables are locals captured or passed by
 * reference, so a test has to wait for the work to end before it returns.
 */
#include "core/async.h"
#include "core/file_entry.h"
#include "core/latest_load.h"
#include "core/path_bytes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

using namespace pellara;

// The handler matches only if the error leaves the future with its own type. Stored as some more
// general error, it would pass this handler by and the code would be lost.
TEST(Async, FailedFutureKeepsThePlatformCode)
{
    QFuture<int> f = failedFuture<int>(PlatformError(QStringLiteral("file_op"), QStringLiteral("sem espaço")));
    try {
        test::await(f);
        FAIL() << "expected a failure";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("file_op"));
        EXPECT_EQ(e.message(), QStringLiteral("sem espaço"));
    }
}

TEST(PathBytes, InvalidBytesRoundTripAndValidTextIsPlainUtf8)
{
    // The invalid samples are a lone Latin-1 byte, an encoded surrogate, a sequence cut short and
    // an overlong form. Each has to come back byte for byte, or a file with such a name could not
    // be opened from its decoded path.
    const QByteArray cases[] = { "plain/ascii", "caf\xc3\xa9", "caf\xe9-\xff", "\xed\xa0\x80 surrogate bytes",
        "\xf0\x9f\x98\x80 emoji", "trunc\xe2\x82", "\xc0\xaf overlong" };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(encodePath(decodePath(bytes)), bytes) << bytes.toHex().constData();
    EXPECT_EQ(decodePath("caf\xc3\xa9"), QStringLiteral("café"));
    // The byte 0xFF becomes 0xDC00 + 0xFF = 0xDCFF. Valid UTF-8 cannot produce a lone surrogate,
    // so encoding can tell such a character from real text and restore the byte.
    EXPECT_EQ(decodePath("\xff").at(0).unicode(), 0xDCFF);
}

TEST(Async, ReadyFutureOfAListIsOneResult)
{
    const QList<int> list { 1, 2, 3 };
    QFuture<QList<int>> f = readyFuture(list);
    EXPECT_EQ(test::await(f), list);
    // The list is a single result, not three results of one int each.
    EXPECT_EQ(f.resultCount(), 1);
}

namespace {

// The futures are taken by value, so the coroutine's frame holds its own copies while it is
// suspended.
QCoro::Task<int> addAfterTwoSteps(QFuture<int> first, QFuture<int> second)
{
    const int a = co_await pellara::settled(first);
    const int b = co_await pellara::settled(second);
    co_return a + b;
}

// Turns an error into its message and success into an empty string, so callers can wait for a text
// that is not empty.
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
    // Zero stands for "not called yet", which works because the value sent is 7.
    int seen = 0;
    {
        QObject context;
        pellara::whenFinished(promise.future(), &context,
                              [&](const QFuture<int>& f) { seen = pellara::resultOrError(f); });
        promise.addResult(7);
        promise.finish();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return seen != 0; }));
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
    // The callback is registered while the context lives, and the context goes before the promise
    // has a result.
    context.reset();
    promise.addResult(1);
    promise.finish();
    // The same future through a second watcher proves the finish was delivered.
    QObject probe;
    bool delivered = false;
    pellara::whenFinished(promise.future(), &probe, [&](const QFuture<int>&) { delivered = true; });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return delivered; }));
    EXPECT_FALSE(called);
}

TEST(Async, CoroutineStepsRunInOrderOnRealFutures)
{
    QPromise<int> first, second;
    first.start();
    second.start();
    QCoro::Task<int> task = addAfterTwoSteps(first.future(), second.future());
    // The second promise is finished from inside the first one's timer, so the coroutine has to
    // suspend and resume once for each step.
    QTimer::singleShot(5, [&] {
        first.addResult(2);
        first.finish();
        QTimer::singleShot(5, [&] {
            second.addResult(40);
            second.finish();
        });
    });
    int sum = 0;
    // The lambda takes what it needs as parameters and captures nothing. The lambda object is gone
    // at the end of this statement while its coroutine runs on, so captures would be left
    // dangling, whereas parameters are kept in the frame.
    pellara::detach([](QCoro::Task<int> t, int& out) -> QCoro::Task<> { out = co_await std::move(t); }(
        std::move(task), sum));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return sum != 0; }));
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
    // Cancelling alone does not finish the future, so finish() follows. settled() then reports the
    // cancellation as an error with a text of its own.
    promise.future().cancel();
    promise.finish();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !failed.isEmpty() && !canceled.isEmpty(); }));
    EXPECT_EQ(failed, QStringLiteral("sem espaço"));
    EXPECT_EQ(canceled, QStringLiteral("Operação cancelada."));
}

namespace {

// One load's end: its value, or its error when `value` is empty.
struct LoadEnd {
    // Position of the load in starting order, from 0.
    int load;
    std::optional<int> value;
};

struct LatestCase {
    const char* name;
    int loads;
    bool ownerGone; // the owner is destroyed before any load ends
    // The order in which the loads end, which can differ from the order they were started in.
    std::vector<LoadEnd> ends;
    LoadState state;
    int value;
    QString error;
    // How often the change callback is expected to run over the whole case.
    int changes;
};

} // namespace

// Loads into one slot, ended in a given order: only the latest counts, and nothing is
// touched once the owner is gone. A value below zero makes `apply` throw.
TEST(LatestLoad, OnlyTheLatestLoadOfALivingOwnerLands)
{
    // In the first case load 1 ends with 2 and lands, then load 0 ends with 1 and is dropped, so
    // the value stays 2 after one change. The count of 1 also shows that starting a load does not
    // call the change callback. With the owner gone, the slot stays pending and nothing is called.
    const LatestCase cases[] = {
        { "the latest ends first", 2, false, { { 1, 2 }, { 0, 1 } }, LoadState::ready, 2, {}, 1 },
        { "an earlier one ends first", 2, false, { { 0, 1 }, { 1, 2 } }, LoadState::ready, 2, {}, 1 },
        { "a stale failure", 2, false, { { 0, std::nullopt }, { 1, 2 } }, LoadState::ready, 2, {}, 1 },
        { "the latest fails", 2, false, { { 1, std::nullopt }, { 0, 1 } }, LoadState::failed, 0, "falhou", 1 },
        { "apply refuses", 1, false, { { 0, -1 } }, LoadState::failed, 0, "negativo", 1 },
        { "the owner is gone", 1, true, { { 0, 5 } }, LoadState::pending, 0, {}, 0 },
    };
    for (const LatestCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<QObject>();
        LoadSlot slot;
        int value = 0;
        int changes = 0;
        int over = 0; // loads whose coroutine has returned
        std::vector<std::unique_ptr<QPromise<int>>> promises;
        for (int i = 0; i < c.loads; ++i) {
            promises.push_back(std::make_unique<QPromise<int>>());
            promises.back()->start();
            QCoro::Task<> load = loadLatest(
                owner.get(), slot, settled(promises.back()->future()),
                [&value](int v) {
                    // An error thrown while the value is applied ends the load as failed with this
                    // message, just like an error from the future.
                    if (v < 0)
                        throw AppError(QStringLiteral("negativo"));
                    value = v;
                },
                [&changes] { ++changes; });
            // Counts each load that returns, including those that are dropped. A dropped load
            // leaves no other trace, so there would be nothing else to wait for.
            detach([](QCoro::Task<> t, int& out) -> QCoro::Task<> {
                co_await std::move(t);
                ++out;
            }(std::move(load), over));
        }
        // The loads are already suspended here, so they find out about the missing owner when they
        // resume.
        if (c.ownerGone)
            owner.reset();
        for (const LoadEnd& end : c.ends) {
            QPromise<int>& promise = *promises[size_t(end.load)];
            if (end.value)
                promise.addResult(*end.value);
            else
                promise.setException(std::make_exception_ptr(AppError(QStringLiteral("falhou"))));
            promise.finish();
        }
        // Waits for the stale loads as well, so a late one that wrongly wrote to the slot would be
        // caught by the checks below.
        ASSERT_TRUE(test::waitUntil([&] { return over == c.loads; }));
        EXPECT_EQ(slot.state, c.state);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(slot.error, c.error);
        EXPECT_EQ(changes, c.changes);
    }
}

// A listed time is the local wall time of its instant, summer and winter alike.
TEST(FileEntry, ModifiedIsTheLocalTimeOfTheInstant)
{
    // Kept so that the zone can be put back for the tests that follow. A null value means the
    // variable was not set, which is different from being set to an empty text.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ.
    tzset();
    // 1700000001 is 22:13:21 UTC and one hour is added in November. 1690000000 is 04:26:40 UTC and
    // two are added in July. A fixed offset would fail one of the two.
    const struct {
        qint64 secs;
        QDateTime wall;
    } cases[] = {
        { 1700000001, QDateTime(QDate(2023, 11, 14), QTime(23, 13, 21)) }, // UTC+1
        { 1690000000, QDateTime(QDate(2023, 7, 22), QTime(6, 26, 40)) }, // UTC+2
    };
    for (const auto& c : cases) {
        const FileEntry e = FileEntry::fromJson(QJsonObject { { "name", "a" }, { "path", "/a" }, { "isDir", false },
            { "size", 1 }, { "modTime", c.secs }, { "isLink", false }, { "linkTarget", "" }, { "broken", false } });
        EXPECT_EQ(e.modified.toSecsSinceEpoch(), c.secs);
        // Date and time are compared apart from the instant, because two QDateTime values in
        // different zones are equal when they mean the same moment.
        EXPECT_EQ(e.modified.date(), c.wall.date());
        EXPECT_EQ(e.modified.time(), c.wall.time());
        EXPECT_EQ(e.modified, QDateTime::fromSecsSinceEpoch(c.secs).toLocalTime());
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}
