// A seeded random model of edits on both sides (create, edit, rename, move, delete, the same
// file edited on both sides) interleaved with syncs cut off at random steps. After every
// sync no content that existed before it may be gone from both sides; once the edits stop,
// syncs reach a fixed point where both sides hold the same contents. The same seeds run every
// time, 1 to 12 (PELLARA_SYNC_SEEDS=N runs 1 to N); a failing seed is printed
// (PELLARA_SYNC_SEED=N replays it alone).
#include "sync_world.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using pellara::test::SyncWorld;

namespace {

// One generator per seed makes every choice: which side to edit, what to do, whether to sync and
// where to cut the run. runSeed() owns the SyncWorld and the Model that edits it, and returns a
// text that is empty when all checks held. Adding, removing or reordering a draw changes the
// course of every seed, so a seed number noted earlier then replays something else.
constexpr unsigned seedsInSuite = 12;
constexpr int stepsPerSeed = 14;

struct Model {
    SyncWorld& w;
    std::mt19937 rng;
    int counter = 0;

    // Gives 0 to n - 1, so n must be at least 1. The standard does not fix the algorithm of the
    // distribution, so a seed may run differently with another standard library.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // The counter makes each content unique. Two equal contents could hide a loss, since one would
    // stand in for the other.
    QByteArray fresh() { return "conteúdo " + QByteArray::number(++counter) + " " + QByteArray::number(rng()); }
    QString freshName()
    {
        static const char* folders[] = { "", "A/", "A/B/", "C/" };
        return QString::fromLatin1(folders[pick(4)]) + "f" + QString::number(++counter) + (pick(3) ? ".txt" : "");
    }
    template <typename Map> QString any(const Map& files)
    {
        if (files.isEmpty())
            return {};
        // Copies of cloud versions are not offered for editing, so the list can end up empty even
        // when there are files. Callers take an empty path as a sign to create a file instead.
        QList<QString> keys;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            if (!it.key().contains("(versão da nuvem"))
                keys.append(it.key());
        return keys.isEmpty() ? QString() : keys[pick(int(keys.size()))];
    }
    QString renamed(const QString& path)
    {
        // For "A/B/f3.txt" this gives "A/B/". At the top level lastIndexOf() returns -1, which
        // makes the length 0 and the folder empty.
        const QString folder = path.left(path.lastIndexOf('/') + 1);
        return (pick(2) ? folder : QString::fromLatin1(pick(2) ? "A/" : "C/")) + "r" + QString::number(++counter)
            + ".txt";
    }

    void editLocal()
    {
        const auto files = w.localFiles();
        const QString path = any(files);
        switch (path.isEmpty() ? 0 : pick(4)) {
        case 0:
            w.write(freshName(), fresh());
            break;
        case 1:
            w.write(path, fresh());
            break;
        case 2:
            w.rename(path, renamed(path));
            break;
        case 3:
            w.remove(path);
            break;
        }
    }
    void editCloud()
    {
        const auto files = w.cloudFiles();
        const QString path = any(files);
        switch (path.isEmpty() ? 0 : pick(4)) {
        case 0:
            w.service.put(freshName(), fresh());
            break;
        case 1:
            w.service.put(path, fresh());
            break;
        case 2: {
            const QString to = renamed(path);
            // Without the max, a top-level path would pass -1 to left(), which returns the whole
            // string and not an empty folder.
            const QString toFolder = to.left(std::max<qsizetype>(0, to.lastIndexOf('/')));
            if (toFolder != path.left(std::max<qsizetype>(0, path.lastIndexOf('/'))))
                w.service.control("POST", "/_control/move", QJsonObject { { "path", path }, { "to", toFolder } });
            break;
        }
        case 3:
            w.service.control("POST", "/_control/trash", QJsonObject { { "path", path } });
            break;
        }
    }
    void editBoth()
    {
        const auto files = w.cloudFiles();
        const QString path = any(files);
        // Both sides can only be edited if the file is at the same path on each; otherwise the
        // step becomes a local edit.
        if (path.isEmpty() || !w.has(path))
            return editLocal();
        w.write(path, fresh());
        w.service.put(path, fresh());
    }
};

// Runs one seed; returns a failure description, empty when it held.
std::string runSeed(unsigned seed)
{
    SyncWorld w;
    Model m { w, std::mt19937(seed) };
    for (int i = 0; i < 4; ++i)
        w.service.put(m.freshName(), m.fresh());
    w.sync();
    std::string log;
    for (int step = 0; step < stepsPerSeed; ++step) {
        // Of ten values, four edit here, four edit the cloud and two edit both.
        const int what = m.pick(10);
        if (what < 4)
            m.editLocal();
        else if (what < 8)
            m.editCloud();
        else
            m.editBoth();
        // One step in three goes without a sync, so several edits can pile up before the next run.
        if (m.pick(3) == 0)
            continue;
        if (m.pick(2))
            w.age();
        // Taken after the edits, so contents that the model itself replaced are not counted as
        // lost by the sync.
        const QSet<QByteArray> before = w.everything();
        // About a third of the runs are cut. With cut at 2, the first two questions get false and
        // the third gets true; with -1 the run is never stopped.
        const int cut = m.pick(3) == 0 ? m.pick(40) : -1;
        int asked = 0;
        log += "\n  " + w.sync([&] { return cut >= 0 && ++asked > cut; }).toStdString();
        const QStringList lost = w.lost(before);
        if (!lost.isEmpty())
            return "step " + std::to_string(step) + " lost " + lost.join(", ").toStdString() + log;
    }
    w.age();
    bool settled = false;
    for (int round = 0; round < 6 && !settled; ++round) {
        const auto local = w.localFiles();
        const auto cloud = w.cloudFiles();
        log += "\n  " + w.sync().toStdString();
        // Settled means that a whole sync changed neither side, so at least one run beyond the
        // last change is needed.
        settled = w.localFiles() == local && w.cloudFiles() == cloud;
    }
    if (!settled)
        return "no fixed point" + log;
    const QStringList differences = w.differences();
    if (!differences.isEmpty())
        return "sides differ: " + differences.join(", ").toStdString() + log;
    return {};
}

} // namespace

TEST(SyncSimulation, SeededEditsAndCutRunsLoseNothingAndSettle)
{
    const QByteArray only = qgetenv("PELLARA_SYNC_SEED");
    if (!only.isEmpty()) {
        const std::string failure = runSeed(only.toUInt());
        EXPECT_TRUE(failure.empty()) << "seed " << only.toStdString() << ": " << failure;
        return;
    }
    const QByteArray count = qgetenv("PELLARA_SYNC_SEEDS");
    const unsigned seeds = count.isEmpty() ? seedsInSuite : count.toUInt();
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const std::string failure = runSeed(seed);
        // Stops at the first seed that fails and prints the setting that replays it.
        ASSERT_TRUE(failure.empty()) << "seed " << seed << " (PELLARA_SYNC_SEED=" << seed << "): " << failure;
    }
    std::cout << seeds << " seeds of " << stepsPerSeed << " steps\n";
}
