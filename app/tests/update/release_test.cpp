/*
 * Checks the feed parser and the version order as plain functions, without a network or files. The
 * parser gets texts, many of them built by a small helper, and must either return a release with
 * its fields in normal form or refuse the whole feed. The order is checked through a table of
 * pairs that compare as numbers, position by position.
 */
#include "update/release.h"

#include <gtest/gtest.h>

using pellara::isNewer;
using pellara::Release;

namespace {

const QString host = QStringLiteral("pellara.tech");
const QString digest = QString(64, QLatin1Char('a'));

// `extra` goes in just before the closing brace, so it must bring its own leading comma.
QByteArray feed(const QString& version, const QString& url, const QString& sha, const char* extra = "")
{
    return QStringLiteral(R"({"version":"%1","url":"%2","sha256":"%3"%4})")
        .arg(version, url, sha, QString::fromUtf8(extra))
        .toUtf8();
}

} // namespace

TEST(Release, ParsesAValidFeedWithAndWithoutNotes)
{
    const auto r = Release::parse(feed(QStringLiteral("1.4.0"), QStringLiteral("https://pellara.tech/d/a.tar.gz"),
                                      QString(64, QLatin1Char('A')), R"(,"notes":"Correções")"),
        host);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, QStringLiteral("1.4.0"));
    EXPECT_EQ(r->sha256, digest); // lower-cased
    EXPECT_EQ(r->notes, QStringLiteral("Correções"));
    const auto plain
        = Release::parse(feed(QStringLiteral("2.0.1"), QStringLiteral("https://pellara.tech/x"), digest), host);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->notes, QString());
}

TEST(Release, RefusesWhatDoesNotHold)
{
    const QString url = QStringLiteral("https://pellara.tech/d/a.tar.gz");
    // The host has to match as a whole: `pellara.tech.outro.example` starts with the right text
    // and is still refused. The digests of 63 characters and of the letter g test length and
    // alphabet apart, and the last two entries hold a number where text is expected.
    const QList<QByteArray> bad {
        "not json",
        "[1,2]",
        R"({"url":"https://pellara.tech/a","sha256":"aa"})",
        feed(QStringLiteral("1.4.0.1"), url, digest),
        feed(QStringLiteral("1.4"), url, digest),
        feed(QStringLiteral("v1.4.0"), url, digest),
        feed(QStringLiteral("1.4.0"), QStringLiteral("http://pellara.tech/a.tar.gz"), digest),
        feed(QStringLiteral("1.4.0"), QStringLiteral("https://outro.example/a.tar.gz"), digest),
        feed(QStringLiteral("1.4.0"), QStringLiteral("https://pellara.tech.outro.example/a"), digest),
        feed(QStringLiteral("1.4.0"), url, QString(63, QLatin1Char('a'))),
        feed(QStringLiteral("1.4.0"), url, QString(64, QLatin1Char('g'))),
        R"({"version":"1.4.0","url":"https://pellara.tech/a","sha256":")" + digest.toLatin1() + R"(","notes":3})",
        R"({"version":140,"url":"https://pellara.tech/a","sha256":")" + digest.toLatin1() + R"("})",
    };
    for (const QByteArray& text : bad)
        EXPECT_FALSE(Release::parse(text, host)) << text.constData();
}

TEST(Release, IsNewerComparesThreeNumericPositions)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // 1.10.0 beats 1.9.3 because 10 > 9 as numbers, though not as text. A missing position counts
    // as 0, so 1.2 equals 1.2.0; a fourth one is ignored; and x counts as 0, so 1.0.1 is newer
    // than 1.x.0.
    const Case cases[] = {
        { "1.10.0", "1.9.3", true },
        { "1.2", "1.2.0", false },
        { "2.0.0", "10.0.0", false },
        { "1.2.4", "1.2.3", true },
        { "1.2.3", "1.2.3", false },
        { "1.2.3.9", "1.2.3", false },
        { "1.3", "1.2.9", true },
        { "1.x.0", "1.0.0", false },
        { "1.0.1", "1.x.0", true },
        { "0.9.9", "1.0.0", false },
        { "3.0.0", "2.99.99", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewer(QString::fromLatin1(c.candidate), QString::fromLatin1(c.current)), c.newer)
            << c.candidate << " vs " << c.current;
    EXPECT_EQ(pellara::parts(QStringLiteral("1.x.7")), (QList<long long> { 1, 0, 7 }));
}
