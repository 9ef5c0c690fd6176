// systemLayer() sends each call to the facility installed for it: a fake of one facility
// leaves the others on their defaults, and a whole fake layer takes every call.
#include "core/async.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::await;

namespace {

// Answers with the folder and name joined, so `/r` and `a` give `/r/a`: the result shows both that
// the fake was called and which arguments reached it.
class FoundSearch : public SystemSearch {
public:
    QFuture<QStringList> searchByName(const QString& folder, const QString& name) const override
    {
        return readyFuture(QStringList { folder + QLatin1Char('/') + name });
    }
};

// Gives fixed values unlike a real machine's, so a test can tell them from the Linux
// environment's.
class FixedEnvironment : public SystemEnvironment {
public:
    QString home() const override { return QStringLiteral("/casa"); }
    QString shell() const override { return QStringLiteral("/bin/fake"); }
    QFuture<void> setEnvForApps(const QString&, const QString&) const override { return readyFuture(); }
    QFuture<QStringList> loginPath(const QString&) const override { return readyFuture(QStringList { QStringLiteral("/x") }); }
};

// Takes a future, so the call has already been made when the try begins: only an error carried by
// the future becomes text, and one thrown by the call itself would escape. The PlatformError
// handler comes first so that the code wins over the message; the `app:` prefix marks errors that
// carry no platform code.
QString errorCode(QFuture<void> future)
{
    try {
        await(future);
    } catch (const PlatformError& e) {
        return e.code();
    } catch (const AppError& e) {
        return QStringLiteral("app:") + e.message();
    }
    return {};
}

class Facilities : public ::testing::Test {
protected:
    // The tests install pointers to their local fakes. This runs after every test, even one that
    // stopped at a failure, and puts the defaults back before another test can reach a dead fake.
    void TearDown() override { setSystemFacilities({}); }
};

} // namespace

TEST_F(Facilities, OneFakeFacilityLeavesTheOthersOnTheirDefaults)
{
    const QByteArray realHome = qgetenv("HOME");
    FoundSearch search;
    // Facilities that are not named stay at their default and leave the Linux one in place.
    setSystemFacilities({ .search = &search });
    EXPECT_EQ(await(systemLayer().searchByName(QStringLiteral("/r"), QStringLiteral("a"))),
        QStringList { QStringLiteral("/r/a") });
    EXPECT_EQ(systemLayer().home(), QString::fromLocal8Bit(realHome)); // the Linux environment
    // The Linux files facility asks the host, and no host end answers here.
    EXPECT_EQ(
        errorCode(systemLayer().move(QStringLiteral("/a"), QStringLiteral("/b"))), PlatformError::notImplementedCode);

    FixedEnvironment environment;
    // Each call replaces the whole set, so `search` has to be named again to stay. Designated
    // initializers must follow the order of the struct's members.
    setSystemFacilities({ .environment = &environment, .search = &search });
    EXPECT_EQ(systemLayer().home(), QStringLiteral("/casa"));
    EXPECT_EQ(await(systemLayer().loginPath(QStringLiteral("/bin/sh"))), QStringList { QStringLiteral("/x") });

    // An empty set brings every default back while both fakes are still alive.
    setSystemFacilities({});
    EXPECT_EQ(systemLayer().home(), QString::fromLocal8Bit(realHome));
}

// A layer that answers every call itself, as older fakes do.
class WholeLayer : public SystemLayer {
public:
    QString home() const override { return QStringLiteral("/inteiro"); }
    QString shell() const override { return QStringLiteral("/bin/sh"); }
    QFuture<void> setEnvForApps(const QString&, const QString&) const override { return readyFuture(); }
    QFuture<QStringList> loginPath(const QString&) const override { return readyFuture(QStringList()); }
    QFuture<void> copy(const QString&, const QString&) const override { return readyFuture(); }
    QFuture<void> move(const QString&, const QString&) const override { return readyFuture(); }
    QFuture<std::optional<QString>> trash(const QString& path) const override
    {
        // Puts `/lixo` before the path, so `/a` gives `/lixo/a`, which no real Trash folder would
        // answer.
        return readyFuture(std::optional<QString>(QStringLiteral("/lixo") + path));
    }
    QFuture<QByteArray> icon(const QString&) const override { return readyFuture(QByteArray("i")); }
    QFuture<QByteArray> thumbnail(const QString&) const override { return readyFuture(QByteArray("t")); }
    QFuture<void> preview(const QStringList&, int) const override { return readyFuture(); }
    QFuture<void> airDrop(const QStringList&) const override { return readyFuture(); }
    QFuture<std::optional<QString>> readSecret(const QString&) const override
    {
        // An empty optional stands for a secret that isn't there.
        return readyFuture(std::optional<QString>());
    }
    QFuture<QStringList> searchByName(const QString&, const QString&) const override
    {
        return readyFuture(QStringList());
    }
    void onFilesOpened(std::function<void(const QStringList&)>) const override { }
    void onUpdateCheckRequested(std::function<void()>) const override { }
    QFuture<void> startCompanion(const QString&, const QMap<QString, QString>&, qint64) const override
    {
        return readyFuture();
    }
    QFuture<TrashContents> contents() const override
    {
        // No items and one marker among the problems, enough to recognise whose contents()
        // answered.
        return readyFuture(TrashContents { {}, { QStringLiteral("inteira") } });
    }
    QFuture<QString> restore(const TrashedItem&) const override { return readyFuture(QString()); }
    QFuture<void> erase(const TrashedItem&) const override { return readyFuture(); }
    QFuture<void> empty() const override { return readyFuture(); }
};

TEST_F(Facilities, AWholeLayerTakesEveryCallUntilRemoved)
{
    WholeLayer layer;
    setSystemLayer(&layer);
    EXPECT_EQ(systemLayer().home(), QStringLiteral("/inteiro"));
    // One call from each of several facilities, to show that the layer takes all of them and not
    // just the environment.
    EXPECT_EQ(await(systemLayer().trash(QStringLiteral("/a"))), QStringLiteral("/lixo/a"));
    EXPECT_EQ(await(systemLayer().thumbnail(QStringLiteral("/a"))), QByteArray("t"));
    EXPECT_EQ(await(systemLayer().contents()).problems, QStringList { QStringLiteral("inteira") });
    // untrash is not overridden: the facility's own refusal.
    EXPECT_EQ(errorCode(systemLayer().untrash(QStringLiteral("/t"), QStringLiteral("/a"))),
        QStringLiteral("app:Operação indisponível neste sistema."));
    // Removed while `layer` is still alive; the fixture's TearDown only resets the facilities.
    setSystemLayer(nullptr);
    // The move now goes to the Linux facility again, which finds no host, whereas the fake would
    // have succeeded.
    EXPECT_EQ(
        errorCode(systemLayer().move(QStringLiteral("/a"), QStringLiteral("/b"))), PlatformError::notImplementedCode);
}
