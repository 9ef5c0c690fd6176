#include "core/app_error.h"
#include "preview/text_sample.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace pellara;

namespace {

class ReadSample : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static std::optional<TextSample> sample(const QString& path) { return readSample(path).result(); }

    QTemporaryDir dir;
};

// `count` lines of `width` bytes each, the last byte of each a line feed.
QByteArray lines(qsizetype count, qsizetype width, char fill = 'a')
{
    QByteArray line(width - 1, fill);
    line.append('\n');
    return line.repeated(count);
}

TEST_F(ReadSample, LargeUtf8FileIsCutBeforeTheLastLineFeedRead)
{
    // 600 KiB of 100-byte lines: 524288 = 5242 * 100 + 88, so the last full line ends at 524200.
    const QString path = write(QStringLiteral("big.txt"), lines(6144, 100));
    const auto s = sample(path);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
    EXPECT_EQ(s->content.size(), 524199);
    EXPECT_EQ(s->content, QString::fromLatin1(lines(5242, 100).chopped(1)));
}

TEST_F(ReadSample, FileOfExactlyTheLimitIsWholeAndNotCut)
{
    QByteArray bytes = lines(5242, 100) + QByteArray(88, 'b');
    ASSERT_EQ(bytes.size(), sampleLimit);
    const auto s = sample(write(QStringLiteral("exact.txt"), bytes));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->truncated);
    EXPECT_EQ(s->content, QString::fromLatin1(bytes));
}

TEST_F(ReadSample, OneByteOverTheLimitIsTruncated)
{
    QByteArray bytes = lines(5242, 100) + QByteArray(89, 'b');
    const auto s = sample(write(QStringLiteral("over.txt"), bytes));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
    EXPECT_EQ(s->content, QString::fromLatin1(lines(5242, 100).chopped(1)));
}

TEST_F(ReadSample, OnlyLineFeedAtTheStartMakesNoCut)
{
    QByteArray bytes = "\n" + QByteArray(sampleLimit + 10, 'x');
    const auto s = sample(write(QStringLiteral("feed.txt"), bytes));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
    EXPECT_EQ(s->content, QString::fromLatin1(bytes.left(sampleLimit)));
}

TEST_F(ReadSample, ReadStoppingInsideACharacterStaysUtf8)
{
    // One long line of "é" (2 bytes) shifted by one byte: the limit falls inside a character.
    QByteArray bytes = "x" + QByteArray("\xc3\xa9").repeated(sampleLimit);
    const auto s = sample(write(QStringLiteral("minified.json"), bytes));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
    EXPECT_EQ(s->content, QString::fromUtf8(bytes.left(sampleLimit - 1)));
}

TEST_F(ReadSample, ZeroByteInsideTheLimitIsNotText)
{
    QByteArray bytes = lines(10, 50);
    bytes[300] = '\0';
    EXPECT_EQ(sample(write(QStringLiteral("bin"), bytes)), std::nullopt);

    QByteArray atEdge = lines(6000, 100);
    atEdge[sampleLimit - 1] = '\0';
    EXPECT_EQ(sample(write(QStringLiteral("edge"), atEdge)), std::nullopt);
}

TEST_F(ReadSample, ZeroByteAfterTheLimitIsNotSeen)
{
    QByteArray bytes = lines(6000, 100);
    bytes[sampleLimit] = '\0';
    const auto s = sample(write(QStringLiteral("late"), bytes));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
}

struct DecodeCase {
    const char* label;
    QByteArray bytes;
    QString content;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReadSampleDecoding : public ReadSample, public testing::WithParamInterface<DecodeCase> { };

TEST_P(ReadSampleDecoding, Decodes)
{
    const auto s = sample(write(QStringLiteral("f.txt"), GetParam().bytes));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->truncated);
    EXPECT_EQ(s->content, GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSampleDecoding,
    testing::Values(DecodeCase { "utf8", "ol\xc3\xa1 mundo\n", QString::fromUtf8("olá mundo\n") },
        DecodeCase { "windows1252", "a\xe7\xe3o \xe9 \x80", QString::fromUtf8("ação é \u0080") },
        DecodeCase { "bom dropped", "\xef\xbb\xbfname", QStringLiteral("name") },
        DecodeCase { "only one bom dropped", "\xef\xbb\xbf\xef\xbb\xbfx", QString(QChar(0xFEFF)) + QLatin1Char('x') },
        DecodeCase { "overlong is not utf8", "\xc0\xaf", QString::fromLatin1("\xc0\xaf") },
        DecodeCase { "surrogate is not utf8", "\xed\xa0\x80", QString::fromLatin1("\xed\xa0\x80") },
        DecodeCase { "incomplete at the end is not utf8", "caf\xc3", QString::fromLatin1("caf\xc3") },
        DecodeCase { "empty", "", QString() }),
    [](const testing::TestParamInfo<DecodeCase>& info) {
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(ReadSample, Latin1FallbackDecodesEveryByteRead)
{
    // Invalid UTF-8 in a truncated file: the fallback covers all bytes read, past the cut.
    QByteArray bytes = "\xe9t\xe9\n" + QByteArray(sampleLimit, 'z');
    const auto s = sample(write(QStringLiteral("latin.txt"), bytes));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->truncated);
    EXPECT_EQ(s->content, QString::fromLatin1(bytes.left(sampleLimit)));
}

TEST_F(ReadSample, NotARegularFileIsNone)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling"))));
    for (const QString& path : { dir.filePath(QStringLiteral("pipe")), dir.filePath(QStringLiteral("folder.txt")),
             dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("dangling")),
             QStringLiteral("/dev/null") })
        EXPECT_EQ(sample(path), std::nullopt) << path.toStdString();
}

TEST_F(ReadSample, LinkToAFileIsFollowed)
{
    const QString target = write(QStringLiteral("real.md"), "# t\n");
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("link.md"))));
    EXPECT_EQ(sample(dir.filePath(QStringLiteral("link.md"))), (TextSample { QStringLiteral("# t\n"), false }));
}

TEST_F(ReadSample, ReadErrorFailsTheFuture)
{
    // A regular file whose read fails: the process's own memory at address 0 gives EIO.
    QFuture<std::optional<TextSample>> future = readSample(QStringLiteral("/proc/self/mem"));
    try {
        future.waitForFinished();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não consegui ler /proc/self/mem ("))) << e.what();
    }
}

} // namespace
