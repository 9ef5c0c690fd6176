// Each drive request of a sync failing in turn (dropped, 500, slow, wrong checksum, 401,
// 507), and each local file operation failing in turn (full disk, permission denied, a
// folder where a file goes); after each, clean syncs must lose no content and converge.
#include "drive/sync/local_files.h"
#include "sync_world.h"

#include <QDir>

#include <gtest/gtest.h>
#include <iostream>

#include <cerrno>

using namespace pellara::drive;
using pellara::test::SyncWorld;

namespace {

std::string joined(const QStringList& list)
{
    return list.join(", ").toStdString();
}

// Changes on both sides that make one sync use every kind of request and file operation.
// Returns every content that must survive: what was there, less the versions these edits
// supersede, plus the new ones.
QSet<QByteArray> changeBothSides(SyncWorld& w, int round)
{
    QSet<QByteArray> keep = w.everything();
    for (const char* superseded : { "a.txt", "b.txt", "d.txt" })
        keep.remove(w.read(superseded));
    const QString n = QString::number(round);
    w.service.put("nuvem/novo" + n + ".txt", "nuvem nova " + n.toUtf8());
    w.service.put("a.txt", "a da nuvem " + n.toUtf8());
    w.write("Local/novo" + n + ".txt", "local novo " + n.toUtf8());
    w.write("b.txt", "b daqui " + n.toUtf8());
    const QString from = round == 0 ? "c.txt" : "c" + QString::number(round - 1) + ".txt";
    w.rename(from, "c" + n + ".txt");
    w.write("d.txt", "d daqui " + n.toUtf8());
    w.service.put("d.txt", "d de lá " + n.toUtf8()); // both sides: a conflict
    for (const QByteArray& added : { "nuvem nova " + n.toUtf8(), "a da nuvem " + n.toUtf8(), "local novo " + n.toUtf8(),
             "b daqui " + n.toUtf8(), "d daqui " + n.toUtf8(), "d de lá " + n.toUtf8() })
        keep.insert(added);
    return keep;
}

void seed(SyncWorld& w)
{
    w.service.put("a.txt", "a base");
    w.service.put("b.txt", "b base");
    w.service.put("c.txt", "c base, não vazio");
    w.service.put("d.txt", "d base");
    w.sync();
    w.sync();
}

// Clean syncs after a faulty one until a sync changes nothing (a conflict takes two: its
// copy, then the local edit goes up); nothing of `before` is lost and both sides agree.
void expectConverges(SyncWorld& w, const QSet<QByteArray>& before, std::string what)
{
    w.age();
    bool settled = false;
    for (int round = 0; round < 5 && !settled; ++round) {
        const QMap<QString, QByteArray> local = w.localFiles();
        const QMap<QString, QByteArray> cloud = w.cloudFiles();
        what += "\n  " + w.sync().toStdString();
        settled = w.localFiles() == local && w.cloudFiles() == cloud;
    }
    EXPECT_TRUE(settled) << what << "\n  no fixed point";
    EXPECT_TRUE(w.lost(before).isEmpty()) << what << "\n  lost: " << joined(w.lost(before));
    EXPECT_TRUE(w.differences().isEmpty()) << what << "\n  differs: " << joined(w.differences());
}

// A kind of fault the stand-in injects into one request of a sync.
struct RequestFault {
    const char* name; // the case's name
    const char* kind; // the stand-in's fault kind
    int delayMs = 0;
};

// Names the case in test listings (the default prints the struct's bytes).
void PrintTo(const RequestFault& f, std::ostream* os)
{
    *os << f.kind;
}

class SyncRequestFaults : public ::testing::TestWithParam<RequestFault> { };

} // namespace

// Each request of a sync fails in turn, one sync each; the clean syncs after it converge.
TEST_P(SyncRequestFaults, CleanSyncsConvergeAfterEach)
{
    const RequestFault fault = GetParam();
    SyncWorld w;
    w.remote.headLimitMs = w.remote.readLimitMs = w.remote.silenceLimitMs = w.remote.uploadHeadLimitMs = 400;
    seed(w);
    int injected = 0;
    for (int k = 0;; ++k) {
        const QSet<QByteArray> before = changeBothSides(w, k);
        w.service.clearFaults();
        w.service.fault({ { "kind", fault.kind }, { "skip", k }, { "delay_ms", fault.delayMs } });
        const QString faulty = w.sync();
        const int requests = w.service.requests();
        w.service.clearFaults();
        expectConverges(
            w, before, std::string(fault.kind) + " at request " + std::to_string(k) + "\n  " + faulty.toStdString());
        if (k >= requests)
            break;
        ++injected;
    }
    EXPECT_GT(injected, 10);
    std::cout << fault.kind << ": " << injected << " faults injected\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SyncRequestFaults,
    ::testing::Values(RequestFault { "DroppedConnections", "drop" }, RequestFault { "ServerErrors", "500" },
        RequestFault { "SlowAnswers", "slow", 700 }, RequestFault { "WrongChecksums", "corrupt" },
        RequestFault { "ExpiredSession", "401" }, RequestFault { "FullDrive", "full" }),
    [](const ::testing::TestParamInfo<RequestFault>& info) { return std::string(info.param.name); });

TEST(SyncFaults, LocalFileOperations)
{
    const int maxCalls = qEnvironmentVariableIntValue("PELLARA_FAULT_CALLS") > 0
        ? qEnvironmentVariableIntValue("PELLARA_FAULT_CALLS")
        : 10;
    struct Kind {
        const char* name;
        int error; // 0: a folder is put where the file goes
    };
    for (const Kind kind :
        { Kind { "full disk", ENOSPC }, Kind { "permission denied", EACCES }, Kind { "folder in the way", 0 } }) {
        SyncWorld w;
        seed(w);
        int injected = 0;
        for (int k = 0;; ++k) {
            const QSet<QByteArray> before = changeBothSides(w, k);
            int calls = 0;
            QStringList squatters;
            LocalFiles::setFaultHook([&](FileOp op, const QString& path) {
                if (calls++ != k)
                    return 0;
                if (kind.error)
                    return kind.error;
                if (op == FileOp::rename && !QFileInfo::exists(path)) {
                    QDir().mkpath(path);
                    squatters.append(path);
                }
                return 0;
            });
            const QString faulty = w.sync();
            LocalFiles::setFaultHook({});
            for (const QString& folder : squatters) // the user clears what was put in the way
                QDir().rmdir(folder);
            expectConverges(
                w, before, std::string(kind.name) + " at call " + std::to_string(k) + "\n  " + faulty.toStdString());
            // The calls of a sync grow with the files; the first ones cover each kind of call.
            if (k >= calls || k >= maxCalls)
                break;
            ++injected;
        }
        EXPECT_GT(injected, 5) << kind.name;
        std::cout << kind.name << ": " << injected << " faults injected\n";
    }
}
