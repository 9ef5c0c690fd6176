// A PDF handed to a second launch opens in the reader of the running one: the later process
// hands its paths over the instance socket, the host keeps them on the "open" channel, and
// App's watcher takes them. Folders open in a tab; other files are ignored.
#include "../../app/tests/pdf/pdf_fixtures.h"
#include "linux/single_instance.h"
#include "opened_files.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "preview/widgets/opened_files_watcher.h"
#include "ui/viewer_dialog.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;

TEST(OpenedFilesViewer, PdfsFromALaterLaunchOpenInReaders)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("um.pdf"));
    const QString second = dir.filePath(QStringLiteral("DOIS.PDF"));
    test::writePdf(first, 2);
    test::writePdf(second, 3);
    const QString folder = dir.filePath(QStringLiteral("pasta"));
    QDir().mkpath(folder);
    const QString other = dir.filePath(QStringLiteral("texto.docx"));

    host::SingleInstance instance(dir.filePath(QStringLiteral("instance")));
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &host::SingleInstance::pathsReceived,
        [](const QStringList& paths) { host::OpenedFiles::shared().add(paths); });
    host::OpenedFiles::shared().attach();

    QWidget window;
    window.resize(1000, 700);
    window.show();
    QStringList folders;
    OpenedFilesWatcher watcher(&window, [&](const QString& f, bool) { folders.append(f); });

    QProcess later;
    later.start(
        QStringLiteral(INSTANCE_PROBE), { dir.filePath(QStringLiteral("instance")), first, other, folder, second });
    // This process must keep serving its socket while the later one hands over.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(later.readAllStandardOutput().trimmed(), "handed");

    ASSERT_TRUE(pellara::test::waitUntil([] { return ViewerDialog::stack().size() == 2; }, 10000));
    const QList<ViewerDialog*> stack = ViewerDialog::stack();
    auto* bottom = qobject_cast<PdfReaderPage*>(stack.at(0)->content());
    auto* top = qobject_cast<PdfReaderPage*>(stack.at(1)->content());
    ASSERT_TRUE(bottom && top);
    // The documents are opened on a worker.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return bottom->state().pageCount() == 2; }, 10000));
    EXPECT_TRUE(pellara::test::waitUntil([&] { return top->state().pageCount() == 3; }, 10000)); // the last one on top
    EXPECT_TRUE(top->openOutside());
    EXPECT_EQ(folders, QStringList { folder });
    for (ViewerDialog* d : stack)
        d->requestClose();
}
