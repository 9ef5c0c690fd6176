/*
 * Tests of the Linux system layer, driven from outside through what it exchanges with other parts.
 * For file operations, previews, icons and secrets, a RecordingHost plays the host end of the
 * method channels, so a call goes out as a message and its scripted answer comes back as a result
 * or an exception. Opened files and update requests run the other way: the test invokes a method
 * from the host end and watches the registered callback. The environment, PATH, search and session
 * variable tests work on real processes and temporary folders, with ScopedEnv changing variables.
 * Handlers are keyed by channel name and outlive the MethodChannel that set them, so each test has
 * to clear its own.
 */
#include "core/app_error.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "platform/system_layer.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::writeFile;

namespace {

// Sets (or, without a value, unsets) an environment variable for one test and puts the old
// value back.
class ScopedEnv {
public:
    // The name is kept as a bare pointer, so it must outlive the object; the tests pass string
    // literals.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : _name(name)
        , _had(qEnvironmentVariableIsSet(name))
    {
        // Read before the change below, or the old value would be lost.
        _old = qgetenv(name);
        // No value and an empty value are different cases: the first removes the variable, the
        // second leaves it set to an empty text.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty _old can't tell a variable that was empty from one that was unset, so _had
        // decides.
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    const char* _name;
    bool _had;
    QByteArray _old;
};

struct Call {
    QString channel;
    QString method;
    QVariant arguments;
};

// Host ends of every channel that record the calls and answer `answer`.
class RecordingHost {
public:
    // The handlers capture `this`, so the object must stay where it was built until the destructor
    // takes them off. Each handler holds its own copy of the answer and gives it to every call,
    // whatever the method.
    explicit RecordingHost(MethodResult answer)
    {
        // Only these three channels are taken. The open and app channels have handlers of their
        // own in the tests below.
        for (const QString& name : { channels::files, channels::quicklook, channels::keychain }) {
            MethodChannel(name, MethodChannel::End::host)
                .setMethodCallHandler(
                    [this, name, answer](const QString& method, const QVariant& args, MethodReply reply) {
                        // Recorded before the reply, so the call is already in the list when the
                        // awaiting test goes on.
                        calls.append({ name, method, args });
                        reply(answer);
                    });
        }
    }
    ~RecordingHost()
    {
        // An empty handler removes the registration. Without it a later call would reach a dead
        // object, and NoHostIsNotImplemented would find a host.
        for (const QString& name : { channels::files, channels::quicklook, channels::keychain })
            MethodChannel(name, MethodChannel::End::host).setMethodCallHandler({});
    }
    QList<Call> calls;
};

// Takes a callable rather than a future, so an exception thrown while making the call is caught as
// well as one that await() rethrows. Exceptions of other types pass through and fail the test.
QString errorCode(const std::function<void()>& run)
{
    try {
        run();
    } catch (const PlatformError& e) {
        return e.code();
    }
    // An empty text means that nothing was thrown.
    return {};
}

QString errorMessage(const std::function<void()>& run)
{
    try {
        run();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(LinuxSystemChannels, EachOperationCallsItsMethodWithItsArguments)
{
    const SystemLayer& system = systemLayer(); // the Linux facilities
    RecordingHost host(MethodResult::success());
    // Each call is awaited before the next, which fixes the order that the comparison by index
    // relies on.
    await(system.copy(QStringLiteral("/a"), QStringLiteral("/b")));
    await(system.move(QStringLiteral("/c"), QStringLiteral("/d")));
    // A success without a value is a valid answer: it becomes no path here, empty bytes for the
    // icon and the thumbnail, and no secret below.
    EXPECT_EQ(await(system.trash(QStringLiteral("/e"))), std::nullopt);
    await(system.untrash(QStringLiteral("/t/files/e"), QStringLiteral("/e")));
    await(system.preview({ QStringLiteral("/f"), QStringLiteral("/g") }, 1));
    await(system.airDrop({ QStringLiteral("/h") }));
    EXPECT_TRUE(await(system.icon(QStringLiteral("/i"))).isEmpty());
    EXPECT_TRUE(await(system.thumbnail(QStringLiteral("/j"))).isEmpty());
    EXPECT_EQ(await(system.readSecret(QStringLiteral("pellara_session_token"))), std::nullopt);

    const QList<std::tuple<QString, QString, QVariant>> expected = {
        { channels::files, "copy", QVariantMap { { "from", "/a" }, { "to", "/b" } } },
        { channels::files, "move", QVariantMap { { "from", "/c" }, { "to", "/d" } } },
        { channels::files, "trash", QVariantMap { { "path", "/e" } } },
        { channels::files, "untrash", QVariantMap { { "from", "/t/files/e" }, { "to", "/e" } } },
        { channels::quicklook, "preview", QVariantMap { { "paths", QVariantList { "/f", "/g" } }, { "index", 1 } } },
        { channels::quicklook, "airdrop", QVariantMap { { "paths", QVariantList { "/h" } } } },
        { channels::quicklook, "icon", QVariantMap { { "path", "/i" } } },
        { channels::quicklook, "thumbnail", QVariantMap { { "path", "/j" } } },
        { channels::keychain, "read", QVariant(QStringLiteral("pellara_session_token")) }, // the text itself
    };
    // Fatal on a mismatch, because the loop indexes host.calls by the expected size.
    ASSERT_EQ(host.calls.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host.calls[i].channel, std::get<0>(expected[i])) << i;
        EXPECT_EQ(host.calls[i].method, std::get<1>(expected[i])) << i;
        EXPECT_EQ(host.calls[i].arguments, std::get<2>(expected[i])) << i;
    }
}

TEST(LinuxSystemChannels, AnswersBecomeResults)
{
    const SystemLayer& system = systemLayer(); // the Linux facilities
    {
        // A host has a single answer, so each kind of answer gets a block; its end removes the
        // handlers before the next host installs its own.
        RecordingHost host(MethodResult::success(QStringLiteral("/home/u/.local/share/Trash/files/e")));
        EXPECT_EQ(await(system.trash(QStringLiteral("/e"))), QStringLiteral("/home/u/.local/share/Trash/files/e"));
        EXPECT_EQ(await(system.readSecret(QStringLiteral("k"))), QStringLiteral("/home/u/.local/share/Trash/files/e"));
    }
    {
        // The byte 0x89 can't start a UTF-8 character, so any detour through text would change the
        // four bytes and fail the comparison.
        RecordingHost host(MethodResult::success(QByteArray("\x89PNG")));
        EXPECT_EQ(await(system.icon(QStringLiteral("/i"))), QByteArray("\x89PNG"));
    }
}

TEST(LinuxSystemChannels, HostErrorsKeepTheirCode)
{
    const SystemLayer& system = systemLayer(); // the Linux facilities
    RecordingHost host(MethodResult::error(QStringLiteral("file_op"), QStringLiteral("O item não existe.")));
    EXPECT_EQ(errorCode([&] { await(system.trash(QStringLiteral("/nada"))); }), QStringLiteral("file_op"));
    // The host's text reaches the caller unchanged and can be caught as a plain AppError, without
    // knowing about channels.
    EXPECT_EQ(errorMessage([&] { await(system.copy(QStringLiteral("/a"), QStringLiteral("/b"))); }),
        QStringLiteral("O item não existe."));
}

TEST(LinuxSystemChannels, NoHostIsNotImplemented)
{
    const SystemLayer& system = systemLayer(); // the Linux facilities
    EXPECT_EQ(errorCode([&] { await(system.move(QStringLiteral("/a"), QStringLiteral("/b"))); }),
        PlatformError::notImplementedCode);
}

TEST(LinuxSystemOpenedFiles, QueuedPathsArriveTogetherAndLaterBatchesOnAvailable)
{
    // Stands for the host's queue of paths that came in before anyone was listening.
    QStringList pending = { QStringLiteral("/p/a.pdf"), QStringLiteral("/p/b") };
    const MethodChannel host(channels::open, MethodChannel::End::host);
    host.setMethodCallHandler([&](const QString& method, const QVariant&, MethodReply reply) {
        if (method != QLatin1String("take"))
            return reply(MethodResult::notImplemented());
        // The exchange hands over the queue and empties it in one step, so a second `take` can't
        // deliver the same paths again. The string list is turned into a list of variants for the
        // channel.
        reply(MethodResult::success(QVariant(std::exchange(pending, {})).toList()));
    });
    QList<QStringList> batches;
    // Registering is enough to fetch what is already queued: the first batch arrives with no
    // `available` from the host.
    systemLayer().onFilesOpened([&](const QStringList& paths) { batches << paths; });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return batches.size() == 1; }));
    EXPECT_EQ(batches[0], (QStringList { "/p/a.pdf", "/p/b" }));

    // The same path twice must come through twice; batches are not deduplicated.
    pending = { QStringLiteral("/p/c"), QStringLiteral("/p/c") };
    // `available` carries no paths. It makes the layer ask with `take` again, and since its own
    // reply doesn't wait for the batch, the test polls for it.
    EXPECT_EQ(await(host.invokeMethod(QStringLiteral("available"))), QVariant());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return batches.size() == 2; }));
    EXPECT_EQ(batches[1], (QStringList { "/p/c", "/p/c" }));
    // An unknown method is answered with a null value too, not with an error.
    EXPECT_EQ(await(host.invokeMethod(QStringLiteral("other"))), QVariant());
    // Both ends are cleared, since their handlers refer to `pending` and `batches`, which end with
    // this test.
    host.setMethodCallHandler({});
    MethodChannel(channels::open).setMethodCallHandler({});
}

TEST(LinuxSystemOpenedFiles, UpdateRequestsReachTheCallback)
{
    int requests = 0;
    systemLayer().onUpdateCheckRequested([&] { ++requests; });
    const MethodChannel host(channels::app, MethodChannel::End::host);
    EXPECT_EQ(await(host.invokeMethod(QStringLiteral("checkForUpdates"))), QVariant());
    EXPECT_EQ(await(host.invokeMethod(QStringLiteral("somethingElse"))), QVariant());
    // Two methods were invoked and both were answered, but only checkForUpdates counts.
    EXPECT_EQ(requests, 1);
    // The callback refers to the local counter, so it must not stay registered.
    MethodChannel(channels::app).setMethodCallHandler({});
}

class LinuxSystemProcesses : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test has an empty folder, deleted
    // with its contents afterwards.
    QTemporaryDir dir;
};

TEST(LinuxSystemEnvironment, HomeIsHomeElseTheAccountsFolder)
{
    {
        ScopedEnv h("HOME", QByteArray("/tmp/casa de teste"));
        EXPECT_EQ(systemLayer().home(), QStringLiteral("/tmp/casa de teste"));
    }
    // The record belongs to the C library and must not be freed.
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw && pw->pw_dir);
    // Two cases: HOME unset, then HOME set but empty. Both must fall back to the account's folder.
    for (const std::optional<QByteArray>& unset : { std::optional<QByteArray>(), std::optional(QByteArray()) }) {
        ScopedEnv h("HOME", unset);
        EXPECT_EQ(systemLayer().home(), QString::fromLocal8Bit(pw->pw_dir));
    }
}

TEST_F(LinuxSystemProcesses, LoginPathSkipsStartUpNoiseAndEmptyElements)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    // The profile prints a line before and after setting PATH, and the value has an empty element
    // in the middle (`::`) and another from the closing colon. HOME points here, so a login bash
    // reads this file.
    writeFile(home + "/.bash_profile",
        "echo 'bem-vindo /nao/isto'\nexport PATH=\"/opt/um::/opt/dois:$PATH:\"\necho depois\n");
    ScopedEnv h("HOME", QFile::encodeName(home));
    const QStringList path = await(systemLayer().loginPath(QStringLiteral("/bin/bash")));
    // At least three: the two folders added by the profile and one or more from the PATH it
    // extends.
    ASSERT_GE(path.size(), 3);
    EXPECT_EQ(path[0], QStringLiteral("/opt/um"));
    EXPECT_EQ(path[1], QStringLiteral("/opt/dois"));
    EXPECT_FALSE(path.contains(QString()));
    EXPECT_FALSE(path.join(':').contains(QStringLiteral("nao/isto")));
    EXPECT_FALSE(path.join(':').contains(QStringLiteral("depois")));
}

TEST_F(LinuxSystemProcesses, LoginShellIsTheAccountsNotSHELL)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw && pw->pw_shell && *pw->pw_shell);
    // SHELL differs from the account's shell, so the two functions can't both pass by reading the
    // same source.
    ScopedEnv s("SHELL", "/usr/bin/fish-de-outro");
    EXPECT_EQ(systemLayer().loginShell(), QString::fromLocal8Bit(pw->pw_shell));
    EXPECT_EQ(systemLayer().shell(), QStringLiteral("/usr/bin/fish-de-outro"));
}

TEST_F(LinuxSystemProcesses, LoginPathOfFishJoinsItsList)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    // In fish PATH is a list. The folder with a space shows that its elements are not split at
    // blanks.
    writeFile(home + "/.config/fish/config.fish", "echo ruido\nset -gx PATH /opt/um '/opt/com espaço' $PATH\n");
    ScopedEnv h("HOME", QFile::encodeName(home));
    const QStringList path = await(systemLayer().loginPath(QStringLiteral("/usr/bin/fish")));
    ASSERT_GE(path.size(), 2);
    EXPECT_EQ(path.mid(0, 2), QStringList({ "/opt/um", "/opt/com espaço" }));
}

TEST_F(LinuxSystemProcesses, LoginPathWithoutTheMarkerFails)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    // The profile ends the shell before it can report anything, and with status 0, so a clean exit
    // alone must not count as an answer.
    writeFile(home + "/.bash_profile", "echo sem marcador\nexit 0\n");
    ScopedEnv h("HOME", QFile::encodeName(home));
    EXPECT_EQ(errorMessage([] { await(systemLayer().loginPath(QStringLiteral("/bin/bash"))); }),
        QStringLiteral("O shell não respondeu o PATH."));
}

TEST_F(LinuxSystemProcesses, SearchByNameMatchesAnyCaseAndFollowsNoLinks)
{
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    // Three names should match: at the start in another case, at the end in capitals, and in a
    // dotfile. The one in .oculto and the one behind the link must stay out.
    writeFile(root + "/Relatorio.txt", "");
    writeFile(root + "/a/b/meu-RELATORIO", "");
    writeFile(root + "/a/outro.txt", "");
    writeFile(root + "/.oculto/relatorio", "");
    writeFile(root + "/a/.relatorio.env", "");
    writeFile(outside + "/relatorio-fora", "");
    ASSERT_TRUE(QFile::link(outside, root + "/a/atalho"));

    QStringList found = await(systemLayer().searchByName(root, QStringLiteral("relatorio")));
    // The order of the walk isn't part of the contract, so the list is sorted before comparing.
    found.sort();
    // A dotfile is found (the views hide it unless hidden files are shown); hidden folders
    // are not walked into.
    EXPECT_EQ(
        found, (QStringList { root + "/Relatorio.txt", root + "/a/.relatorio.env", root + "/a/b/meu-RELATORIO" }));
    // No match is an empty list, not an error.
    EXPECT_TRUE(await(systemLayer().searchByName(root, QStringLiteral("inexistente"))).isEmpty());
}

TEST_F(LinuxSystemProcesses, SetEnvForAppsRunsBothToolsAndReportsTheirMessage)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString log = dir.filePath(QStringLiteral("log"));
    // printf repeats its format for each argument, so a call becomes one line with every argument
    // closed by `|`. This shows where arguments end: `EDITOR=code -w` stays a single one despite
    // its space.
    const QByteArray recorder = "#!/bin/sh\nprintf '%s|' \"$(basename \"$0\")\" \"$@\" >> '" + QFile::encodeName(log)
        + "'\necho >> '" + QFile::encodeName(log) + "'\n";
    // The third argument is the assignment. For names starting with REJEITA the fake writes to
    // stderr, with blanks around the text, and fails.
    writeFile(bin + "/systemctl",
        recorder + "case \"$3\" in REJEITA*) echo '  Invalid environment assignment: '\"$3\"'  ' >&2; exit 1;; esac\n",
        0755);
    writeFile(bin + "/dbus-update-activation-environment", recorder, 0755);
    // The fakes' folder goes first so that they are found before the real tools; the rest of PATH
    // stays because the scripts need basename.
    ScopedEnv p("PATH", QFile::encodeName(bin) + ":" + qgetenv("PATH"));

    await(systemLayer().setEnvForApps(QStringLiteral("EDITOR"), QStringLiteral("code -w")));
    EXPECT_EQ(pellara::test::readFile(log),
        QByteArray("systemctl|--user|set-environment|EDITOR=code -w|\n"
                   "dbus-update-activation-environment|--systemd|EDITOR=code -w|\n"));

    // The tool's own message becomes the error, without the surrounding blanks.
    EXPECT_EQ(errorMessage([] { await(systemLayer().setEnvForApps(QStringLiteral("REJEITA"), QStringLiteral("y"))); }),
        QStringLiteral("Invalid environment assignment: REJEITA=y"));

    // Starting without a log lets its absence show that neither tool was started.
    QFile::remove(log);
    EXPECT_EQ(errorMessage([] { await(systemLayer().setEnvForApps(QStringLiteral("1X"), QStringLiteral("y"))); }),
        QStringLiteral("Nome de variável inválido: 1X"));
    EXPECT_EQ(errorMessage([] { await(systemLayer().setEnvForApps(QStringLiteral("A=B"), QStringLiteral("y"))); }),
        QStringLiteral("Nome de variável inválido: A=B"));
    EXPECT_FALSE(QFile::exists(log)); // refused before any tool ran
}
