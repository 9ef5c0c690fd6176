// The cleanup state's rules against the real engine: disks by kind, scans largest first,
// ticks and totals, and removals that fail part-way.
#include "cleanup/cleanup_state.h"
#include "core/format_bytes.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace pellara;

namespace {

// Builds a private engine, a client and a cleanup state for each test. The tests drive the state
// through open(), scan() and trash(), then wait with settled(), because the results arrive later
// through the event loop.
class Cleanup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The figures are blocks of 1024 bytes, so 6291456 free blocks are 6.0 GB. The four rows
        // give a root, a tmpfs, a /home and a removable disk, which is enough to see which kinds
        // are kept.
        engine.addTool(QStringLiteral("df"),
            test::EngineFixture::dfOutput({ "/dev/sda1 ext4 10485760 4194304 6291456 40% /",
                "tmpfs tmpfs 2097152 1 2097151 1% /run", "/dev/sdb1 ext4 20971520 10485760 10485760 50% /home",
                "/dev/sdc1 vfat 4194304 1048576 3145728 25% /media/Pendrive" }));
        client = engine.client();
        state = std::make_unique<CleanupState>(*client);
    }
    // Waits until the disks, the scan and the removal are all idle. A failed load counts as
    // settled too, so a test that expects success has to check the state or the contents
    // afterwards. Returns false when the limit passes first.
    bool settled(int limitMs = 20000)
    {
        return pellara::test::waitUntil(
            [&] {
                return state->disksState() != LoadState::pending && state->scanState() != LoadState::pending
                    && !state->removing();
            },
            limitMs);
    }
    CleanupTarget target(const QString& id)
    {
        for (const CleanupTarget& t : state->targets())
            if (t.id == id)
                return t;
        // ADD_FAILURE records the miss and lets the function go on to return an empty target. The
        // fatal assertions cannot be used here, as they return without a value.
        ADD_FAILURE() << "no target " << id.toStdString();
        return {};
    }
    QStringList shownNames()
    {
        QStringList out;
        for (const CleanupItem& i : state->items().items())
            out << i.name;
        return out;
    }
    // A failed assertion in here ends this helper and not the test that called it.
    void open()
    {
        state->open();
        // The targets are waited for by themselves because settled() looks at the load states and
        // the removal, not at the target list. On a second open() in one test the list is already
        // filled and this wait passes at once.
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !state->targets().isEmpty(); }));
        ASSERT_TRUE(settled());
    }
    // Members are destroyed from the last to the first, so the state goes before the client it was
    // built on, and the client before the engine.
    test::EngineFixture engine;
    std::unique_ptr<EngineClient> client;
    std::unique_ptr<CleanupState> state;
};

} // namespace

TEST_F(Cleanup, DisksOfTheMainKindsOnly)
{
    open();
    QStringList rows;
    // Each disk is folded into one "name=free/total" string, so a single comparison checks names,
    // figures and order.
    for (const DiskInfo& d : state->disks())
        rows << d.name + QLatin1Char('=') + formatBytes(d.freeBytes) + QLatin1Char('/') + formatBytes(d.totalBytes);
    // The tmpfs row is gone and the others keep the order of df. Root and /home get fixed names,
    // while the pendrive shows its mount point.
    EXPECT_EQ(rows,
        (QStringList {
            "Disco do sistema=6.0 GB/10.0 GB", "Dados do usuário=10.0 GB/20.0 GB", "/media/Pendrive=3.0 GB/4.0 GB" }));
    EXPECT_EQ(state->targets().size(), 5);
    EXPECT_FALSE(state->chosen());

    // A second open() reads df again. With nothing but a tmpfs left, the list is empty and the
    // state is still ready: having no disk to show is not an error.
    engine.setOutput(QStringLiteral("df"), test::EngineFixture::dfOutput({ "tmpfs tmpfs 2097152 1 2097151 1% /run" }));
    open();
    EXPECT_EQ(state->disksState(), LoadState::ready);
    EXPECT_TRUE(state->disks().isEmpty());
}

TEST(CleanupFolder, UnderTheHomeAsTilde)
{
    // A home with a trailing slash gives the same text as one without. /home/anabela begins with
    // the same letters as /home/ana but is another folder, so the match has to end at a path
    // separator. An empty home leaves the path as it is.
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        { "/home/ana/.cache/pip", "/home/ana", "~/.cache/pip" },
        { "/home/ana/.cache/pip", "/home/ana/", "~/.cache/pip" },
        { "/home/ana", "/home/ana", "~" },
        { "/home/anabela/.npm", "/home/ana", "/home/anabela/.npm" },
        { "/var/cache/apt", "/home/ana", "/var/cache/apt" },
        { "/home/ana/.m2", "", "/home/ana/.m2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupState::folderText(c.path, c.home), QString::fromUtf8(c.shown)) << c.path;
}

TEST_F(Cleanup, EngineDownFailsTheDisksAndLeavesNoChips)
{
    auto nothing = test::EngineFixture::clientOfNothing();
    CleanupState down(*nothing);
    down.open();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return down.disksState() == LoadState::failed; }));
    EXPECT_FALSE(down.disksError().isEmpty());
    // With no targets to look up, the scan that follows is handed a target built by hand.
    EXPECT_TRUE(down.targets().isEmpty());
    // The rest still works: a scan fails with its own error.
    down.scan(CleanupTarget { QStringLiteral("user-caches"), QStringLiteral("Caches do usuário") });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return down.scanState() == LoadState::failed; }));
}

TEST_F(Cleanup, ScanListsLargestFirstWithTicksAndTotals)
{
    // The two files make pip a folder of 5000 bytes, which puts it ahead of the 1536 bytes of
    // medium.ISO. Folders are ranked by the sum of their contents.
    test::writeFile(engine.cacheDir() + "/pip/a.whl", QByteArray(3000, 'a'));
    test::writeFile(engine.cacheDir() + "/pip/b.whl", QByteArray(2000, 'b'));
    test::writeFile(engine.cacheDir() + "/small.log", QByteArray(10, 's'));
    test::writeFile(engine.cacheDir() + "/medium.ISO", QByteArray(1536, 'm'));
    open();
    state->scan(target(QStringLiteral("user-caches")));
    // scan() sets the state to pending before it returns. Without that, settled() could pass on
    // the state left from before the scan.
    EXPECT_EQ(state->scanState(), LoadState::pending);
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownNames(), (QStringList { "pip", "medium.ISO", "small.log" }));
    EXPECT_TRUE(state->items().items()[0].isDir);
    // The upper-case .ISO still gets its kind label, and 1536 / 1024 gives 1.5 KB. The .log file
    // has no label, so its subtitle is the size alone.
    EXPECT_EQ(CleanupState::itemSubtitle(state->items().items()[1]), QStringLiteral("1.5 KB · Instalador"));
    EXPECT_EQ(CleanupState::itemSubtitle(state->items().items()[2]), QStringLiteral("10 B"));
    // 5000 + 1536 + 10 = 6546 bytes, which is 6.4 KB.
    EXPECT_EQ(state->summaryText(), QStringLiteral("3 itens, 6.4 KB"));
    EXPECT_EQ(state->selectAllState(), Qt::Unchecked);
    EXPECT_FALSE(state->canTrash());

    for (int row = 0; row < 3; ++row)
        state->items().setChecked(row, true);
    EXPECT_EQ(state->selectAllState(), Qt::Checked);
    state->items().setChecked(1, false);
    EXPECT_EQ(state->selectAllState(), Qt::PartiallyChecked);
    // Rows 0 and 2 are still ticked: 5000 + 10 = 5010 bytes, shown as 4.9 KB.
    EXPECT_EQ(state->trashButtonText(), QStringLiteral("Mover 2 para a Lixeira (4.9 KB)"));
    EXPECT_EQ(state->confirmText(), QStringLiteral("2 itens, 4.9 KB."));
    state->items().setChecked(2, false);
    EXPECT_EQ(state->confirmText().left(8), QStringLiteral("1 item, ")) << "one item is singular";
    state->items().setChecked(2, true);
    state->toggleAll();
    EXPECT_EQ(state->selectAllState(), Qt::Checked) << "a partial selection becomes all";
    // From a full selection the same call clears everything, so it takes two calls to go from
    // partial to none.
    state->toggleAll();
    EXPECT_EQ(state->selectAllState(), Qt::Unchecked);

    // Choosing the same target again scans again and clears the ticks.
    state->items().setChecked(0, true);
    state->scan(*state->chosen());
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->items().checkedCount(), 0);

    // This test puts nothing in the downloads folder. An empty result is a successful scan with
    // zero totals, and select-all is disabled because there is nothing to tick.
    state->scan(target(QStringLiteral("downloads")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->summaryText(), QStringLiteral("0 itens, 0 B"));
    EXPECT_FALSE(state->selectAllEnabled());
    EXPECT_EQ(state->trashButtonText(), QStringLiteral("Mover 0 para a Lixeira (0 B)"));

    // The made-up id is not refused up front: the scan starts, settles as failed and leaves its
    // message in scanError().
    state->scan(CleanupTarget { QStringLiteral("nope"), QStringLiteral("x") });
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->scanState(), LoadState::failed);
    EXPECT_EQ(state->scanError(), QStringLiteral("Esse alvo de limpeza não existe."));
}

TEST_F(Cleanup, RemovalThatFailsPartWayNamesWhatStayed)
{
    // Distinct sizes fix the order: a7 largest … a1 smallest.
    for (int i = 1; i <= 7; ++i)
        test::writeFile(engine.cacheDir() + QStringLiteral("/a%1").arg(i), QByteArray(i * 100, 'x'));
    open();
    state->scan(target(QStringLiteral("user-caches")));
    ASSERT_TRUE(settled());
    ASSERT_EQ(shownNames(), (QStringList { "a7", "a6", "a5", "a4", "a3", "a2", "a1" }));
    // All seven are ticked before the files go, so the removal is asked for five paths that no
    // longer exist.
    state->toggleAll();
    // Five vanish while shown; the disks change too.
    for (const char* gone : { "a7", "a5", "a4", "a2", "a1" })
        ASSERT_TRUE(QFile::remove(engine.cacheDir() + QLatin1Char('/') + QLatin1String(gone)));
    // The free figure differs from the one read by open(), so the last assertion can hold only if
    // the disks were read again after the removal.
    engine.setOutput(QStringLiteral("df"), test::EngineFixture::dfOutput({ "/dev/sda1 ext4 10485760 1048576 9437184 10% /" }));

    // The spy is attached before trash() is called, so the notice cannot be missed.
    QSignalSpy notices(state.get(), &CleanupState::notice);
    auto trash = state->trash();
    // The flag is up as soon as trash() returns, while the removal itself is still under way.
    EXPECT_TRUE(state->removing());
    EXPECT_FALSE(state->canTrash()) << "no second pass while one runs";
    ASSERT_TRUE(notices.wait(20000));
    // Five failed and three are named, in the order of the list, with the other two given as a
    // count.
    EXPECT_EQ(notices.at(0).at(0).toString(),
        QStringLiteral("5 de 7 não puderam ser movidos: o sistema protege esses itens (a7, a5, a4 e mais 2). "
                       "Os demais foram para a Lixeira."));
    EXPECT_EQ(notices.at(0).at(1).toInt(), 8000);
    // The notice can come before the new scan and the new disk reading are done, so this waits
    // again before looking at either.
    ASSERT_TRUE(settled());
    // Two items went to the trash and the other five were already deleted, so the new scan finds
    // nothing.
    EXPECT_TRUE(shownNames().isEmpty()) << "scanned again";
    EXPECT_EQ(state->items().checkedCount(), 0);
    // entryList() sorts by name, which is why a3 comes first here although a6 is larger.
    EXPECT_EQ(QDir(engine.trashFiles()).entryList(QDir::Files), (QStringList { "a3", "a6" }));
    ASSERT_EQ(state->disks().size(), 1);
    // df's 1024-byte blocks become bytes. The product, 9663676416, does not fit in 32 bits, hence
    // the LL.
    EXPECT_EQ(state->disks()[0].freeBytes, 9437184LL * 1024);
}

TEST_F(Cleanup, FailureNoticeNamesAtMostThree)
{
    EXPECT_EQ(CleanupState::failureNotice({ "x" }, 4),
        QStringLiteral("1 de 4 não puderam ser movidos: o sistema protege esses itens (x). Os demais foram para a "
                       "Lixeira."));
    // Exactly three names fit without a count after them, unlike the five failures in the test
    // above.
    EXPECT_EQ(CleanupState::failureNotice({ "a", "b", "c" }, 3),
        QStringLiteral("3 de 3 não puderam ser movidos: o sistema protege esses itens (a, b, c). Os demais foram "
                       "para a Lixeira."));
}

TEST_F(Cleanup, ScanOfFiftyThousandItems)
{
    // encodeName() gives the bytes the file system uses, which the plain open() call below needs.
    const QByteArray dir = QFile::encodeName(engine.cacheDir());
    for (int i = 0; i < 50000; ++i) {
        const QByteArray name = dir + "/f" + QByteArray::number(i);
        // The files are created and closed without a write, so they are empty and the total
        // further down is 0 B.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    open();
    state->scan(target(QStringLiteral("user-caches")));
    // Listing this many items gets 100 seconds in place of the usual 20.
    ASSERT_TRUE(settled(100000));
    // Each file has a row of its own, so the list is not cut short at some maximum.
    EXPECT_EQ(state->items().rowCount(), 50000);
    state->toggleAll();
    EXPECT_EQ(state->trashButtonText(), QStringLiteral("Mover 50000 para a Lixeira (0 B)"));
}
