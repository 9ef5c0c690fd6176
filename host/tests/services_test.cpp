// The services library on its own: this executable links neither App nor its modules, so a
// service that reached into App's channel registry would not link. The handler is called
// directly, as a channel end would.
#include "services/files_channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

using pellara::MethodResult;

TEST(HostServices, FilesHandlerTrashesOnItsPoolAndAnswersUnknownMethodsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("dados"));
    ::setenv("HOME", QFile::encodeName(dir.path()).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(data).constData(), 1);
    const QString item = dir.filePath(QStringLiteral("nota.txt"));
    QFile file(item);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QThreadPool pool;
    const pellara::MethodHandler files = host::filesHandler(&pool);
    std::promise<std::pair<MethodResult, QThread*>> trashed;
    files(QStringLiteral("trash"), QVariantMap { { QStringLiteral("path"), item } }, [&](MethodResult result) {
        trashed.set_value({ std::move(result), QThread::currentThread() });
    });
    const auto [result, thread] = trashed.get_future().get();
    ASSERT_EQ(result.kind, MethodResult::Kind::success) << result.message.toStdString();
    EXPECT_EQ(result.value.toString(), data + QStringLiteral("/Trash/files/nota.txt"));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Trash/info/nota.txt.trashinfo")));
    EXPECT_FALSE(QFile::exists(item));
    EXPECT_NE(thread, QThread::currentThread());

    bool answered = false;
    files(QStringLiteral("shred"), {}, [&](MethodResult r) {
        answered = true;
        EXPECT_EQ(r.kind, MethodResult::Kind::notImplemented);
    });
    EXPECT_TRUE(answered);
}
