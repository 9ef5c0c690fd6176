// Keychain reads through the channel against a real Secret Service: the executable
// re-runs itself inside dbus-run-session with a temporary home, where the test starts
// gnome-keyring-daemon with an unlocked login collection.
#include "host_test_support.h"
#include "keyring_session.h"
#include "platform/channels.h"
#include "platform/secret_store.h"
#include "secret_reader.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

using host::test::Answer;
using host::test::call;

namespace {

// Written the way App stores its secrets: QtKeychain under the shared service name.
void writeSecret(const QString& key, const QByteArray& data)
{
    // No parent is given; a started QtKeychain job deletes itself once it has finished.
    auto* job = new QKeychain::WritePasswordJob(pellara::secretServiceName); // deletes itself
    job->setKey(key);
    job->setBinaryData(data);
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString message;
    QObject::connect(job, &QKeychain::Job::finished, [&] {
        done = true;
        // The outcome is copied out here because the job is gone by the time the wait below
        // returns.
        error = job->error();
        message = job->errorString();
    });
    job->start();
    // Spins the event loop for up to ten seconds, since the job reports its end through a signal.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return done; }, 10000));
    ASSERT_EQ(error, QKeychain::NoError) << message.toStdString();
}

// The keyring is started once for the whole suite, while each test gets a reader of its own. No
// test names the reader: reads go through call() on the keychain channel.
class HostKeychain : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An empty string means the keyring is up; other text is the reason it is not.
        const std::string failure = pellara::test::startUnlockedKeyring();
        ASSERT_TRUE(failure.empty()) << failure;
    }
    host::SecretReader reader;
};

} // namespace

TEST_F(HostKeychain, AStoredSecretIsReadBackAndAMissingOneIsNull)
{
    writeSecret(QStringLiteral("pellara_session_token"), QStringLiteral("tóken-123").toUtf8());
    const Answer found
        = call(pellara::channels::keychain, QStringLiteral("read"), QStringLiteral("pellara_session_token"));
    EXPECT_EQ(found.kind, Answer::value) << found.message.toStdString();
    EXPECT_EQ(found.result, QVariant(QStringLiteral("tóken-123")));

    // A key that was never stored must come back as a successful answer holding an invalid
    // QVariant, not as an error.
    const Answer missing = call(pellara::channels::keychain, QStringLiteral("read"), QStringLiteral("ninguém"));
    EXPECT_EQ(missing.kind, Answer::value) << missing.message.toStdString();
    EXPECT_EQ(missing.result, QVariant());
}

TEST_F(HostKeychain, DataThatIsNotUtf8ReadsAsNull)
{
    // The length is explicit because the data holds a zero byte: without it the array would end
    // after two bytes. 0xff cannot occur in valid UTF-8.
    writeSecret(QStringLiteral("binario"), QByteArray("\xff\xfe\x00\x81", 4));
    const Answer answer = call(pellara::channels::keychain, QStringLiteral("read"), QStringLiteral("binario"));
    EXPECT_EQ(answer.kind, Answer::value) << answer.message.toStdString();
    EXPECT_EQ(answer.result, QVariant());
}

int main(int argc, char** argv)
{
    return pellara::test::runInKeyringSession(argc, argv, [&] {
        // Qt reads the platform name when QApplication is constructed, so it must be set before
        // that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    });
}
