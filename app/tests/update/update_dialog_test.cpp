/*
 * Drives the update dialog through a real download from a local HTTPS site, with only the final
 * install replaced by a recorder. A click on the dialog's button starts the state object, which
 * has the service fetch and check the archive, hands it to the installer and then calls the quit
 * hook. The tests watch the buttons, the error text, the recorded archives and the number of
 * quits. The work is asynchronous, so the results are read after waitUntil.
 */
#include "update/update_dialog_state.h"
#include "update/widgets/update_dialog.h"

#include "recording_installer.h"
#include "release_site_fixture.h"
#include "test_support.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::ReleaseSite;

namespace {

// Matches the accessible name and skips buttons hidden inside the widget, so a null result also
// means that the dialog does not currently offer that button.
QPushButton* button(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->accessibleName() == text && b->isVisibleTo(&w))
            return b;
    return nullptr;
}

struct DialogFixture : ::testing::Test {
    // Declared first because the service takes its address from it.
    ReleaseSite site;
    UpdateService service { site.base() };
    QByteArray body = QByteArray(64 * 1024, 'z');
    test::RecordingInstaller installer; // the system layer's installUpdate
    // These refer to the installer's own lists, so they follow its calls and must be declared
    // after it.
    const QStringList& installed = installer.archives;
    const QStringList& versions = installer.versions;
    int quits = 0;

    // The site always serves body, while the digest is that of the argument: passing body gives a
    // matching release, and anything else a download that fails the check.
    Release release(const QByteArray& digestOf)
    {
        site.publish(QStringLiteral("/d/a.tar.gz"), body);
        // A dummy is enough, as the recording installer does not verify signatures.
        site.publish(QStringLiteral("/d/a.tar.gz.sig"), "s");
        return { QStringLiteral("1.4.0"), site.base().toString() + QStringLiteral("/d/a.tar.gz"),
            QString::fromLatin1(QCryptographicHash::hash(digestOf, QCryptographicHash::Sha256).toHex()),
            QStringLiteral("Correções no terminal.") };
    }
    UpdateDialogState::Hooks hooks()
    {
        return { [this] { ++quits; } };
    }
};

} // namespace

TEST_F(DialogFixture, UpdatingDownloadsInstallsAndQuits)
{
    UpdateDialogState state(release(body), service, hooks());
    UpdateDialog dialog(state);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pellara Explorer 1.4.0"));
    ASSERT_TRUE(button(dialog, QStringLiteral("Depois")));
    QPushButton* update = button(dialog, QStringLiteral("Atualizar agora"));
    ASSERT_TRUE(update);
    update->click();
    // Already true when click returns, before the download has had a chance to run.
    EXPECT_TRUE(state.busy());
    EXPECT_FALSE(button(dialog, QStringLiteral("Depois"))); // no buttons while busy
    EXPECT_TRUE(dialog.findChild<QProgressBar*>()->isVisible());
    dialog.reject(); // cannot be closed while busy
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return quits == 1; }, 10000));
    ASSERT_EQ(installed.size(), 1);
    // After a successful install the archive stays on disk, whereas a refused one is removed.
    EXPECT_TRUE(QFileInfo(installed.first()).isFile());
    EXPECT_EQ(versions, QStringList { QStringLiteral("1.4.0") }); // the archive must hold the offered version
}

TEST_F(DialogFixture, AFailureStaysInTheDialogWithARetry)
{
    // The digest is of other content, so the check fails after the download and the installer is
    // not called.
    UpdateDialogState state(release("outro conteúdo"), service, hooks());
    UpdateDialog dialog(state);
    dialog.show();
    QSignalSpy changed(&state, &UpdateDialogState::changed);
    button(dialog, QStringLiteral("Atualizar agora"))->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !state.busy(); }, 10000));
    EXPECT_EQ(state.error(), QStringLiteral("Não deu para atualizar: O arquivo baixado não confere com o publicado."));
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(button(dialog, QStringLiteral("Tentar de novo")));
    EXPECT_FALSE(button(dialog, QStringLiteral("Atualizar agora")));

    // The installer's refusal is shown the same way; the download is removed.
    installer.failure = AppError(QStringLiteral("a assinatura do app baixado não é a do Pellara Explorer"));
    UpdateDialogState second(release(body), service, hooks());
    // Started without a dialog, since only the state's error and the fate of the file matter here.
    second._update();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return second.error().has_value(); }, 10000));
    EXPECT_EQ(*second.error(),
        QStringLiteral("Não deu para atualizar: a assinatura do app baixado não é a do Pellara Explorer"));
    // The first attempt never reached the installer, so the single entry belongs to this one.
    ASSERT_EQ(installed.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(installed.first()));
    EXPECT_EQ(quits, 0);
}
