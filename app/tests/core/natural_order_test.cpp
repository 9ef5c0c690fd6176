// The order of names in every view, as a table: the user's locale (or Portuguese where the
// session has none, as this suite's C.UTF-8 does) with numbers by value, case and accents
// folded, folders first.
#include "core/natural_order.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// The three collators a run can meet: the default (from the session), the C locale's
// replacement and an explicit Portuguese one.
std::vector<NaturalOrder> orders()
{
    std::vector<NaturalOrder> all;
    all.emplace_back();
    all.emplace_back(QLocale::c());
    all.emplace_back(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return all;
}

FileEntry named(const QString& name, bool folder = false)
{
    FileEntry e;
    e.name = name;
    e.path = QStringLiteral("/x/") + name;
    e.isDir = folder;
    return e;
}

} // namespace

TEST(NaturalOrder, NamesAsPeopleReadThem)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        { "foto 2", "foto 10" },
        { "foto 9.jpg", "foto 10.jpg" },
        { "v1.2", "v1.10" },
        { "Área de Trabalho", "Projetos" },
        { "Ação", "Acido" },
        { "é", "f" },
        { "a", "B" },
        { "b", "C" },
        { "Zebra", "zebra 2" },
        { "", "a" },
        // Equal for the collation: the characters decide, the same way every time.
        { "A", "a" },
        { "Foto", "foto" },
    };
    for (const NaturalOrder& order : orders()) {
        for (const Case& c : cases) {
            const QString a = QString::fromUtf8(c.before);
            const QString b = QString::fromUtf8(c.after);
            EXPECT_LT(order.compare(a, b), 0) << c.before << " < " << c.after;
            EXPECT_GT(order.compare(b, a), 0) << c.after << " > " << c.before;
        }
        EXPECT_EQ(order.compare(QStringLiteral("igual"), QStringLiteral("igual")), 0);
    }
}

TEST(NaturalOrder, FoldersFirstInEverySort)
{
    const QList<FileEntry> expected {
        named(QStringLiteral("Área de Trabalho"), true),
        named(QStringLiteral("build 2"), true),
        named(QStringLiteral("build 10"), true),
        named(QStringLiteral("Projetos"), true),
        named(QStringLiteral("a.txt")),
        named(QStringLiteral("B.txt")),
        named(QStringLiteral("foto 2.jpg")),
        named(QStringLiteral("foto 10.jpg")),
        named(QStringLiteral("Zeta")),
    };
    QList<FileEntry> shuffled { expected[7], expected[3], expected[4], expected[8], expected[1], expected[6],
        expected[0], expected[5], expected[2] };
    for (const NaturalOrder& order : orders()) {
        QList<FileEntry> byKeys = shuffled;
        order.sort(byKeys);
        EXPECT_EQ(byKeys, expected);
        QList<FileEntry> pairwise = shuffled;
        std::stable_sort(pairwise.begin(), pairwise.end(), order);
        EXPECT_EQ(pairwise, expected);
        EXPECT_TRUE(order.lessThan(true, QStringLiteral("z"), false, QStringLiteral("a")));
    }
    // Any record with a folder flag and a name: the remote and drive browsers' own.
    struct Remote {
        QString name;
        bool folder;
    };
    QList<Remote> remote { { QStringLiteral("log 10"), false }, { QStringLiteral("etc"), true }, { QStringLiteral("log 9"), false } };
    NaturalOrder().sort(remote, [](const Remote& r) { return r.folder; }, [](const Remote& r) { return r.name; });
    EXPECT_EQ(remote[0].name, QStringLiteral("etc"));
    EXPECT_EQ(remote[1].name, QStringLiteral("log 9"));
    EXPECT_EQ(remote[2].name, QStringLiteral("log 10"));
}

TEST(NaturalOrder, ASessionWithoutALocaleCollatesInPortuguese)
{
    // What a collator does in the C locale on its own: code points, numbers as digits.
    QCollator bare { QLocale::c() };
    bare.setNumericMode(true);
    EXPECT_GT(bare.compare(QStringLiteral("foto 2"), QStringLiteral("foto 10")), 0);
    if (QLocale::system().language() == QLocale::C)
        EXPECT_EQ(collationLocale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
    else
        EXPECT_EQ(collationLocale(), QLocale::system());
}
