// The space section's state: the bar rules, machine measurements here and through a real
// sshd, and the size browser on a temporary tree measured both ways: here by the real
// engine, on the server by du.
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "qstring_print.h"
#include "remote/server_store.h"
#include "space/space_state.h"
#include "sshd_fixture.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace pellara;
using namespace pellara::test;

namespace {

// Keeps the model's own row order, so comparing the result with a list checks the ranking as well
// as the names.
QStringList names(const SpaceBrowserState& browser)
{
    QStringList out;
    for (const Entry& e : browser.model().entries())
        out << e.name;
    return out;
}

// A timeout is recorded as a failure but ends only this helper, so the calling test carries on
// with its own checks.
void waitMeasured(SpaceBrowserState& browser)
{
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !browser.measuring(); }, 30000));
}

} // namespace

TEST(SpaceBars, ShareColourAndText)
{
    constexpr qint64 gib = qint64(1) << 30;
    struct Case {
        SpaceFigure figure;
        BarTone tone;
        QString text;
    };
    // Each figure is total, used, free. In the first, 90.5 used and 9.5 free give 90.5%, shown as
    // 91% and toned as danger; exactly 80% is primary and 75% is still good. The all-zero figure
    // must give 0% although used + free is zero.
    const Case cases[] = {
        { { 100 * gib, 905 * gib / 10, 95 * gib / 10 }, BarTone::danger, "9.5 GB livres de 100.0 GB  ·  91% em uso" },
        { { 100 * gib, 80 * gib, 20 * gib }, BarTone::primary, "20.0 GB livres de 100.0 GB  ·  80% em uso" },
        { { 100 * gib, 50 * gib, 50 * gib }, BarTone::good, "50.0 GB livres de 100.0 GB  ·  50% em uso" },
        // The share is used ÷ (used + free), not ÷ total (reserved blocks are left out).
        { { 100 * gib, 60 * gib, 20 * gib }, BarTone::good, "20.0 GB livres de 100.0 GB  ·  75% em uso" },
        { { 0, 0, 0 }, BarTone::good, "0 B livres de 0 B  ·  0% em uso" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(barTone(usedFraction(c.figure)), c.tone) << c.text.toStdString();
        EXPECT_EQ(barText(c.figure), c.text);
    }
}

TEST(SpaceModel, InsertsEachEntryAtItsSizeRank)
{
    EntryListModel model;
    QList<int> rows;
    // Every insertion must announce exactly one row. The rows are recorded because the final order
    // alone would not show where each entry went in.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        EXPECT_EQ(first, last);
        rows << first;
    });
    // The number after the slash is how many rows existed before the insertion, which tells the
    // two entries of size 50 apart. 5 goes to row 0, 50 to row 0, 10 to row 1, the second 50 to
    // row 1 behind its equal, and 0 to row 4.
    for (qint64 size : { 5, 50, 10, 50, 0 })
        model.insertBySize(Entry { QString::number(size) + "/" + QString::number(rows.size()), false, size, {} });
    QStringList order;
    for (const Entry& e : model.entries())
        order << e.name;
    EXPECT_EQ(order, QStringList({ "50/1", "50/3", "10/2", "5/0", "0/4" }));
    EXPECT_EQ(rows, QList<int>({ 0, 0, 1, 1, 4 }));
}

class SpaceTest : public SshdFixture {
protected:
    void SetUp() override
    {
        // Must come first: it checks that the suite's server runs, and makeFolder() below needs
        // the state behind it.
        SshdFixture::SetUp();
        // The counter gives each test a folder of its own, since the root is shared by the whole
        // suite.
        tree = makeFolder(QString("espaco-%1").arg(++counter));
        // The sizes (500, 120, 40 and 8 KiB) lie far enough apart that rounding to disk blocks
        // cannot change their order. The names add a space, quotes, a leading dot and a newline,
        // which a shell command or a line-based answer could mangle.
        writeFile(tree + "/grande/a", QByteArray(300 * 1024, 'a'));
        writeFile(tree + "/grande/b", QByteArray(200 * 1024, 'b'));
        writeFile(tree + "/medio 'x'", QByteArray(120 * 1024, 'm'));
        writeFile(tree + "/.oculto", QByteArray(40 * 1024, 'h'));
        writeFile(tree + "/linha\nnova", QByteArray(8 * 1024, 'l'));
    }
    EngineFixture engine;
    // Declared after the engine, so it is built once the engine answers and destroyed before the
    // engine is killed.
    const std::unique_ptr<EngineClient> client = engine.client();
    QString tree;
    static inline int counter = 0;
};

TEST_F(SpaceTest, TheBrowserListsLargestFirstHereAndOnAServer)
{
    // Hard links count once within an item, links are not followed: as du counts them.
    ASSERT_EQ(::link(QFile::encodeName(tree + "/grande/a").constData(),
                  QFile::encodeName(tree + "/grande/a2").constData()),
        0);
    ASSERT_TRUE(QFile::link(tree + "/grande", tree + "/atalho"));
    QList<QList<Entry>> measured;
    // No server means this computer. Both rounds run the same checks on the same tree, so any
    // difference comes from the way of measuring.
    for (const std::optional<Server>& machine : { std::optional<Server>(), std::optional<Server>(server()) }) {
        const std::string where = machine ? "servidor" : "local";
        SpaceBrowserState browser(machine, tree, *client);
        // Constructing the browser already starts the first measurement; no call is needed.
        EXPECT_TRUE(browser.measuring());
        EXPECT_EQ(browser.title(), machine ? "teste" : "Este computador");
        waitMeasured(browser);
        EXPECT_EQ(browser.error(), std::nullopt) << where;
        EXPECT_EQ(names(browser), QStringList({ "grande", "medio 'x'", ".oculto", "linha\nnova", "atalho" })) << where;
        // 300 + 200 KiB of content is the lower bound. Counting the hard link a2 as well would add
        // another 300 KiB and reach the upper bound of 800.
        EXPECT_GE(browser.model().at(0).size, 500 * 1024) << where;
        EXPECT_LT(browser.model().at(0).size, 800 * 1024) << where;
        EXPECT_TRUE(browser.model().at(0).isDir);
        EXPECT_FALSE(browser.model().at(4).isDir) << "a link to a folder is not a folder";
        EXPECT_EQ(browser.scale(), browser.model().at(0).size);
        // Taken before the browser moves to other folders, because the comparison after the loop
        // needs the entries of the top folder.
        measured << browser.model().entries();

        browser.open(1); // a file: nothing happens
        EXPECT_FALSE(browser.measuring());
        browser.open(0);
        EXPECT_EQ(browser.folder(), tree + "/grande");
        waitMeasured(browser);
        QStringList inside = names(browser);
        inside.sort(); // a and its hard link a2 are of one size, in either order
        EXPECT_EQ(inside, QStringList({ "a", "a2", "b" })) << where;
        browser.up();
        EXPECT_EQ(browser.folder(), tree);
        waitMeasured(browser);

        // Goes to a folder that does not exist. The scale is then 1 rather than 0, so a size can
        // still be divided by it.
        browser._go(tree + "/nada");
        waitMeasured(browser);
        EXPECT_EQ(browser.error(), "Não consegui abrir essa pasta.") << where;
        EXPECT_EQ(browser.scale(), 1);
    }
    // This computer's engine and the server's du give each item the same size.
    ASSERT_EQ(measured.size(), 2);
    EXPECT_EQ(measured[0], measured[1]);
    SpaceBrowserState root(std::nullopt, "/", *client);
    // Stops the walk of the whole disk that the constructor began; only the folder matters here,
    // and up() has to stay at "/".
    root.cancel();
    root.up();
    EXPECT_EQ(root.folder(), "/");
}

TEST_F(SpaceTest, ThisComputerIsMeasuredByTheEngine)
{
    // With no engine to reach, the browser must report that error and list nothing. A local
    // measurement made any other way would fill the model and fail the test.
    const auto nothing = EngineFixture::clientOfNothing();
    SpaceBrowserState browser(std::nullopt, tree, *nothing);
    waitMeasured(browser);
    ASSERT_TRUE(browser.error());
    EXPECT_TRUE(browser.error()->startsWith("Não foi possível falar com o serviço de arquivos")) << browser.error()->toStdString();
    EXPECT_EQ(browser.model().size(), 0);
}

TEST_F(SpaceTest, OpenMeasuresEveryMachineAndEachFailsOnItsOwn)
{
    const QString store = tree + "/dados/servers.json";
    Server refused = serverWithRefusedKey();
    refused.name = "recusada";
    ServerStore(store).save({ server(), refused });
    SpaceState state(store, home(), *client);
    state.open();
    // This computer comes first, then the servers in the order they were saved; the indexes below
    // rely on it.
    ASSERT_EQ(state.machines().size(), 3u);
    EXPECT_TRUE(state.hasServers());
    for (const auto& machine : state.machines())
        EXPECT_TRUE(machine->measuring());
    // The refused server is waited for as well: a failure must also end its measuring.
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] {
            for (const auto& machine : state.machines())
                if (machine->measuring())
                    return false;
            return true;
        },
        30000));
    const MachineStats& here = *state.machines()[0];
    EXPECT_EQ(here.title(), "Este computador");
    ASSERT_TRUE(here.stats() && here.stats()->disk && here.stats()->ram);
    EXPECT_GT(here.stats()->disk->total, 0);
    const MachineStats& good = *state.machines()[1];
    ASSERT_TRUE(good.stats() && good.stats()->disk && good.stats()->ram) << good.error().value_or("").toStdString();
    // The refused key leaves this machine without stats and with its own message, while the two
    // checked above have theirs.
    const MachineStats& bad = *state.machines()[2];
    EXPECT_FALSE(bad.stats());
    EXPECT_EQ(bad.error(), "O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave).");

    // This computer is browsed from the home folder given to SpaceState, a server from "/".
    state.browse(0);
    ASSERT_TRUE(state.browser());
    EXPECT_EQ(state.browser()->folder(), home());
    EXPECT_FALSE(state.browser()->server());
    state.browse(1);
    EXPECT_EQ(state.browser()->folder(), "/");
    EXPECT_EQ(state.browser()->title(), "teste");
}

TEST_F(SpaceTest, ADamagedServersFileStillMeasuresThisComputer)
{
    const QString store = tree + "/dados/servers.json";
    // Text that is not JSON, so no server can be read from it; the one machine left is this
    // computer.
    writeFile(store, "não é json");
    SpaceState state(store, home(), *client);
    state.open();
    ASSERT_EQ(state.machines().size(), 1u);
    EXPECT_FALSE(state.hasServers());
}

TEST_F(SpaceTest, LeavingThePageStopsALongMeasurement)
{
    const QString store = tree + "/dados/servers.json";
    ServerStore(store).save({ server() });
    SpaceState state(store, home(), *client);
    state.open();
    // Lets the server's own stats finish first, so that the last ssh started below is the one that
    // runs the size measurement.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !state.machines()[1]->measuring(); }, 30000));
    state.browse(1); // "/" of the server: du walks for a long while
    SpaceBrowserState* browser = state.browser();
    ASSERT_TRUE(browser);
    // Entries arrive while the walk is still going. Waiting for the first one shows that the
    // remote command is really under way.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return browser->model().size() > 0; }, 30000));
    // If the walk had already ended, the checks after close() would prove nothing.
    ASSERT_TRUE(browser->measuring());
    const qint64 ssh = sshPids().last();
    // Signal 0 sends nothing and only tests whether the process exists.
    ASSERT_EQ(::kill(pid_t(ssh), 0), 0);
    state.close();
    EXPECT_EQ(state.browser(), nullptr);
    // There is no wait in between, so the ssh must be gone when close() returns. It must be reaped
    // too, because a zombie would still answer signal 0.
    EXPECT_NE(::kill(pid_t(ssh), 0), 0);
    for (const auto& machine : state.machines())
        EXPECT_FALSE(machine->measuring());
}
