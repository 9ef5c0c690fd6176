#include "core/app_error.h"
#include "platform/ssh.h"
#include "qstring_print.h"
#include "remote/entry_list_model.h"
#include "remote/listing.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::writeFile;

TEST(ListingScripts, ExactTexts)
{
    EXPECT_EQ(listScript("/srv/it's"),
        "printf '\\0'\n"
        "cd -- '/srv/it'\\''s' || exit 3\n"
        "if [ \"$(find . -maxdepth 0 -printf '%y' 2>/dev/null)\" = d ] &&"
        " [ \"$(printf 'a\\0' | sed -z 's/a/b/' 2>/dev/null | tr -d '\\0')\" = b ]; then\n"
        "  find . -mindepth 1 -maxdepth 1 -printf '%y %s %T@ %f\\0' |"
        " sed -z -e 's/^\\([^ ]*\\) \\([0-9]*\\) \\([0-9]*\\)[.0-9]* /\\1 \\2 \\3 /' -e 's/^[^d ]* /f /'\n"
        "  exit\n"
        "fi\n"
        "for f in * .[!.]* ..?*; do\n"
        "  [ -e \"$f\" ] || [ -L \"$f\" ] || continue\n"
        "  if [ -d \"$f\" ] && [ ! -L \"$f\" ]; then t=d; else t=f; fi\n"
        "  m=$(stat -c '%s %Y' -- \"$f\" 2>/dev/null || stat -f '%z %m' -- \"$f\" 2>/dev/null)\n"
        "  printf '%s %s %s\\0' \"$t\" \"${m:-0 0}\" \"$f\"\n"
        "done\n");
    EXPECT_EQ(sizeScript("/"),
        "printf '\\0'\n"
        "cd -- '/' || exit 3\n"
        "if [ \"$(find . -maxdepth 0 -printf '%y' 2>/dev/null)\" = d ] &&"
        " [ \"$(printf 'a\\0' | sed -z 's/a/b/' 2>/dev/null | tr -d '\\0')\" = b ] &&"
        " du -0 -sk -- /dev/null >/dev/null 2>&1; then\n"
        "  find . -mindepth 1 -maxdepth 1 ! -type d -printf 'f %k 0 %f\\0'\n"
        "  find . -mindepth 1 -maxdepth 1 -type d -exec du -0 -sxk -- {} + 2>/dev/null |"
        " sed -u -z 's/^\\([0-9]*\\)\t\\.\\//d \\1 0 /'\n"
        "  exit\n"
        "fi\n"
        "for f in * .[!.]* ..?*; do\n"
        "  [ -e \"$f\" ] || [ -L \"$f\" ] || continue\n"
        "  if [ -d \"$f\" ] && [ ! -L \"$f\" ]; then t=d; else t=f; fi\n"
        "  k=$(du -sxk -- \"$f\" 2>/dev/null); k=${k%%[!0-9]*}\n"
        "  printf '%s %s 0 %s\\0' \"$t\" \"${k:-0}\" \"$f\"\n"
        "done\n");
    const QString stats = "df -Pk / | awk 'NR==2{print \"disk\", $2, $3, $4}'\n"
                          "if [ -r /proc/meminfo ]; then awk '/^MemTotal/{t=$2} /^MemAvailable/{a=$2} "
                          "END{print \"ram\", t, t-a, a}' /proc/meminfo; fi\n";
    EXPECT_EQ(statsScript(), stats);
    EXPECT_EQ(localStatsScript("/home/o'neil"), QString(stats).replace("df -Pk /", "df -Pk '/home/o'\\''neil'"));
}

TEST(ParseEntry, RecordTable)
{
    struct Case {
        QString record;
        qint64 unit;
        std::optional<Entry> entry;
    };
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
    const Case cases[] = {
        { "f 12 1700000000 notes.txt", 1, Entry { "notes.txt", false, 12, t } },
        { "d 4096 1700000000 site", 1, Entry { "site", true, 4096, t } },
        { "f 3 0 a b  c ", 1, Entry { "a b  c ", false, 3, std::nullopt } },
        { "f 1 1700000000 linha\nquebrada\n", 1, Entry { "linha\nquebrada\n", false, 1, t } },
        { "d 8 0 .git", 1024, Entry { ".git", true, 8192, std::nullopt } },
        { "f 0 0 ..c", 1, Entry { "..c", false, 0, std::nullopt } },
        { "f 1 -5 x", 1, std::nullopt },
        { "f 1 1700000000 ", 1, std::nullopt },
        { "l 1 1 x", 1, std::nullopt },
        { "f x 1 x", 1, std::nullopt },
        { "f  1 1 x", 1, std::nullopt },
        { "f 1 1 a/b", 1, std::nullopt },
        { "d 1 1 .", 1, std::nullopt },
        { "d 1 1 ..", 1, std::nullopt },
        { "f 99999999999999999999 1 big", 1, std::nullopt },
        { "f 9223372036854775807 1 big", 1024, std::nullopt },
        { "", 1, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseEntry(c.record, c.unit), c.entry) << c.record.toStdString();
}

TEST(ParseFolderRecord, OnlyTheLoginFoldersRecord)
{
    EXPECT_EQ(parseFolderRecord("pwd /home/ana"), "/home/ana");
    EXPECT_EQ(parseFolderRecord("pwd /home/ana maria"), "/home/ana maria");
    EXPECT_EQ(parseFolderRecord("pwd relativo"), std::nullopt);
    EXPECT_EQ(parseFolderRecord("f 1 2 pwd"), std::nullopt);
    EXPECT_EQ(parseFolderRecord(""), std::nullopt);
}

TEST(ParseStats, DiskAndRamLines)
{
    const Stats linux = parseStats("disk 100 60 40\nram 8 3 5\n");
    EXPECT_EQ(linux.disk, (SpaceFigure { 102400, 61440, 40960 }));
    EXPECT_EQ(linux.ram, (SpaceFigure { 8192, 3072, 5120 }));

    const Stats withoutRam = parseStats("disk 1 1 0\n");
    EXPECT_EQ(withoutRam.disk, (SpaceFigure { 1024, 1024, 0 }));
    EXPECT_EQ(withoutRam.ram, std::nullopt);

    for (const char* broken : { "", "disk 1 2\n", "xdisk 1 2 3\nram x 1 2", "ram -1 2 3", "disk" })
        EXPECT_EQ(parseStats(broken), Stats {}) << broken;
    EXPECT_EQ(parseStats("garbage\nram 1 2 3 4").ram, (SpaceFigure { 1024, 2048, 3072 }));
}

TEST(ParentOf, Table)
{
    const std::pair<QString, QString> cases[]
        = { { "/home/ana", "/home" }, { "/home", "/" }, { "/", "/" }, { "/var/www/site", "/var/www" }, { "", "/" } };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(parentOf(path), parent) << path.toStdString();
}

// A remote folder lists as a local one does: folders first, then names as people read them.
TEST(SortForListing, FoldersFirstThenNamesAsPeopleReadThem)
{
    const std::pair<const char*, bool> expected[] = { { "Área de Trabalho", true }, { "build 2", true },
        { "build 10", true }, { "Projetos", true }, { "a.txt", false }, { "B.txt", false }, { "foto 2.jpg", false },
        { "foto 10.jpg", false }, { "Zeta", false } };
    QList<Entry> entries;
    for (const auto& [name, folder] : expected)
        entries.prepend(Entry { QString::fromUtf8(name), folder });
    std::swap(entries[2], entries[6]);
    sortForListing(entries);
    QStringList names;
    for (const Entry& e : entries)
        names << e.name;
    QStringList want;
    for (const auto& [name, folder] : expected)
        want << QString::fromUtf8(name);
    EXPECT_EQ(names, want);
}

namespace {

QList<Entry> listHere(const QString& folder)
{
    QList<Entry> entries;
    for (const QString& record : await(Ssh::collect(listScript(folder), std::nullopt))) {
        if (auto entry = parseEntry(record))
            entries.append(*entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

TEST(ListScript, RunsOnThisComputer)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/pasta 'x'";
    QDir().mkpath(d + "/sub");
    writeFile(d + "/a", "12345");
    writeFile(d + "/.b", "");
    writeFile(d + "/..c", "");
    writeFile(d + "/linha\nnova", "1");
    QFile::link("/pellara/nao/existe", d + "/d");
    QFile::link(d + "/sub", d + "/link-pasta");
    // A name that is not UTF-8 arrives with the replacement character.
    const QByteArray raw = QFile::encodeName(d) + "/n\xff";
    ::close(::open(raw.constData(), O_CREAT | O_WRONLY, 0644));

    const QList<Entry> entries = listHere(d);
    // Without GNU find the loop gives exactly the same entries.
    {
        QTemporaryDir bin;
        writeFile(bin.path() + "/find", "#!/bin/sh\nexit 1\n", 0755);
        const QByteArray old = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + old);
        const QList<Entry> looped = listHere(d);
        qputenv("PATH", old);
        EXPECT_EQ(looped, entries);
    }
    // A greeting printed by the account's start-up files does not cost the first item.
    {
        QList<Entry> greeted;
        for (const QString& record :
            await(Ssh::collect("echo 'Bem-vindo ao servidor!'\n" + listScript(d), std::nullopt))) {
            if (auto entry = parseEntry(record))
                greeted.append(*entry);
        }
        std::sort(greeted.begin(), greeted.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        EXPECT_EQ(greeted, entries);
    }
    QStringList names;
    for (const Entry& e : entries)
        names << e.name;
    EXPECT_EQ(names,
        QStringList({ "..c", ".b", "a", "d", "linha\nnova", "link-pasta", QString("n") + QChar(0xFFFD), "sub" }));
    auto find = [&](const QString& name) {
        return *std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    };
    EXPECT_EQ(find("a").size, 5);
    EXPECT_FALSE(find("a").isDir);
    EXPECT_TRUE(find("a").modified.has_value());
    EXPECT_TRUE(find("sub").isDir);
    EXPECT_FALSE(find("link-pasta").isDir);
    EXPECT_FALSE(find("d").isDir);

    try {
        listHere(d + "/nao-existe");
        ADD_FAILURE() << "listed a missing folder";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Não consegui abrir essa pasta.");
    }
    ::unlink(raw.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
}

// Without a folder the script lists the login folder and says first where that is.
TEST(ListScript, TheLoginFolderComesWithItsPath)
{
    QTemporaryDir home;
    writeFile(home.path() + "/leia.txt", "x");
    const QByteArray old = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QStringList records = await(Ssh::collect(listScript(QString()), std::nullopt));
    qputenv("HOME", old);
    QStringList folders, names;
    for (const QString& record : records) {
        if (auto folder = parseFolderRecord(record))
            folders << *folder;
        else if (auto entry = parseEntry(record))
            names << entry->name;
    }
    EXPECT_EQ(folders, QStringList { home.path() });
    EXPECT_EQ(names, QStringList { "leia.txt" });
}

TEST(ListScript, BsdStatFormStillGivesSizeAndTime)
{
    // A stat that only knows the BSD form (and a find without -printf): the second command
    // of the loop answers.
    QTemporaryDir dir;
    writeFile(
        dir.path() + "/bin/stat", "#!/bin/sh\n[ \"$1\" = -f ] || exit 1\nshift 3\nprintf '42 1700000000\\n'\n", 0755);
    writeFile(dir.path() + "/bin/find", "#!/bin/sh\necho 'find: -printf: unknown primary' >&2\nexit 1\n", 0755);
    writeFile(dir.path() + "/x/item", "");
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path() + "/bin") + ":" + old);
    const QList<Entry> entries = listHere(dir.path() + "/x");
    qputenv("PATH", old);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0], (Entry { "item", false, 42, QDateTime::fromMSecsSinceEpoch(1700000000000LL) }));
}

namespace {

QMap<QString, Entry> sizesHere(const QString& folder)
{
    QMap<QString, Entry> byName;
    for (const QString& record : await(Ssh::collect(sizeScript(folder), std::nullopt))) {
        if (auto entry = parseEntry(record, 1024))
            byName.insert(entry->name, *entry);
    }
    return byName;
}

} // namespace

TEST(SizeScript, MeasuresEachItemInKiB)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/big", QByteArray(300 * 1024, 'x'));
    writeFile(dir.path() + "/pasta/f", QByteArray(100 * 1024, 'y'));
    writeFile(dir.path() + "/.oculta/linha\nnova", QByteArray(20 * 1024, 'z'));
    writeFile(dir.path() + "/..dois", QByteArray(8 * 1024, 'w'));
    QFile::link(dir.path() + "/pasta", dir.path() + "/link-pasta");
    const QMap<QString, Entry> byName = sizesHere(dir.path());
    // Without GNU find the loop measures the same items to the same sizes.
    {
        QTemporaryDir bin;
        writeFile(bin.path() + "/find", "#!/bin/sh\nexit 1\n", 0755);
        const QByteArray old = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":" + old);
        const QMap<QString, Entry> looped = sizesHere(dir.path());
        qputenv("PATH", old);
        EXPECT_EQ(looped, byName);
    }
    EXPECT_EQ(byName.keys(), QStringList({ "..dois", ".oculta", "big", "link-pasta", "pasta" }));
    EXPECT_FALSE(byName["link-pasta"].isDir);
    EXPECT_GE(byName[".oculta"].size, 20 * 1024);
    EXPECT_GE(byName["big"].size, 300 * 1024);
    EXPECT_TRUE(byName["pasta"].isDir);
    EXPECT_GE(byName["pasta"].size, 100 * 1024);
    EXPECT_EQ(byName["big"].modified, std::nullopt);

    // Items du cannot measure are still listed, with size 0.
    QTemporaryDir bin;
    writeFile(bin.path() + "/du", "#!/bin/sh\necho 'du: falhou' >&2\nexit 1\n", 0755);
    const QByteArray old = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + old);
    const QStringList records = await(Ssh::collect(sizeScript(dir.path()), std::nullopt));
    qputenv("PATH", old);
    QStringList failed;
    for (const QString& record : records) {
        if (record.isEmpty())
            continue; // the script's opening NUL
        auto entry = parseEntry(record, 1024);
        ASSERT_TRUE(entry) << record.toStdString();
        EXPECT_EQ(entry->size, 0);
        failed << entry->name;
    }
    failed.sort();
    EXPECT_EQ(failed, QStringList({ "..dois", ".oculta", "big", "link-pasta", "pasta" }));
}

TEST(StatsScript, LocalFiguresParse)
{
    QTemporaryDir home;
    const QStringList records = await(Ssh::collect(localStatsScript(home.path()), std::nullopt));
    ASSERT_EQ(records.size(), 1);
    const Stats stats = parseStats(records.join(QString()));
    ASSERT_TRUE(stats.disk.has_value());
    EXPECT_GT(stats.disk->total, 0);
    EXPECT_GE(stats.disk->total, stats.disk->free);
    ASSERT_TRUE(stats.ram.has_value()); // Linux has /proc/meminfo
    EXPECT_GT(stats.ram->total, 0);
}
