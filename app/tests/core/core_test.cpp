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
        EXPECT_EQ(e.code(), QStringLiteral("file_op"));
        EXPECT_EQ(e.message(), QStringLiteral("sem espaço"));
    }
}

TEST(PathBytes, InvalidBytesRoundTripAndValidTextIsPlainUtf8)
{
    const QByteArray cases[] = { "plain/ascii", "caf\xc3\xa9", "caf\xe9-\xff", "\xed\xa0\x80 surrogate bytes",
        "\xf0\x9f\x98\x80 emoji", "trunc\xe2\x82", "\xc0\xaf overlong" };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(encodePath(decodePath(bytes)), bytes) << bytes.toHex().constData();
    EXPECT_EQ(decodePath("caf\xc3\xa9"), QStringLiteral("café"));
    EXPECT_EQ(decodePath("\xff").at(0).unicode(), 0xDCFF);
}

TEST(Async, ReadyFutureOfAListIsOneResult)
{
    const QList<int> list { 1, 2, 3 };
    QFuture<QList<int>> f = readyFuture(list);
    EXPECT_EQ(test::await(f), list);
    EXPECT_EQ(f.resultCount(), 1);
}
