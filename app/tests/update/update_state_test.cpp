// The process's update state against the release site stand-in, shown by prompts over
// windows that come and go.
#include "update/update_state.h"
#include "update/widgets/update_dialog.h"
#include "update/widgets/update_prompt.h"

#include "recording_installer.h"
#include "release_site_fixture.h"
#include "test_support.h"

#include "core/async.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace pellara;
using pellara::test::ReleaseSite;

namespace {

QPushButton* visibleButton(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->accessibleName() == text && b->isVisibleTo(&w))
            return b;
    return nullptr;
}

struct UpdateStateFixture : ::testing::Test {
    // Chunks of 16 KiB, each after a pause: the download takes a while (4 chunks).
    ReleaseSite site { false, 150 };
    QByteArray body = QByteArray(64 * 1024, 'z');
    test::RecordingInstaller installer; // the system layer's installUpdate
    const QStringList& installed = installer.archives;
    int quits = 0;
    UpdateState state { site.base(), std::nullopt,
        { [] { return std::optional<QString>(QStringLiteral("1.3.0")); }, { [this] { ++quits; } } } };

    void SetUp() override
    {
        site.publish(QStringLiteral("/d/a.tar.gz"), body);
        site.publish(QStringLiteral("/d/a.tar.gz.sig"), "s");
        site.publishFeed(QStringLiteral("1.4.0"), site.base().toString() + QStringLiteral("/d/a.tar.gz"),
            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()));
    }
    void check()
    {
        QSignalSpy done(&state.watcher(), &UpdateWatcher::checked);
        detach(state.watcher()._check(true));
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    }
};

} // namespace

TEST_F(UpdateStateFixture, ADownloadOutlivesTheWindowThatShowedItsDialog)
{
    auto window = std::make_unique<QWidget>();
    auto* prompt = new UpdatePrompt(window.get(), state);
    window->show();
    check();
    ASSERT_TRUE(prompt->dialog());
    UpdateDialogState* offer = state.openOffer();
    ASSERT_TRUE(offer);
    QSignalSpy changed(offer, &UpdateDialogState::changed);
    visibleButton(*prompt->dialog(), QStringLiteral("Atualizar agora"))->click();
    // Busy, then the first chunk (the site sends no length, so no fraction is known).
    ASSERT_TRUE(test::waitUntil([&] { return changed.count() >= 2; }, 10000));

    // The main screen is rebuilt mid-download: its dialog goes with it, the download goes on
    // and the new screen's prompt shows the same offer, still busy.
    window.reset();
    EXPECT_EQ(state.openOffer(), offer);
    EXPECT_TRUE(offer->busy());
    EXPECT_TRUE(installed.isEmpty());
    window = std::make_unique<QWidget>();
    prompt = new UpdatePrompt(window.get(), state);
    window->show();
    ASSERT_TRUE(test::waitUntil([&] { return prompt->dialog() != nullptr; }));
    EXPECT_TRUE(prompt->dialog()->findChild<QProgressBar*>()->isVisible());
    EXPECT_FALSE(visibleButton(*prompt->dialog(), QStringLiteral("Depois"))); // busy
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }, 10000));
    ASSERT_EQ(installed.size(), 1);
    EXPECT_TRUE(QFileInfo(installed.first()).isFile());
}

TEST_F(UpdateStateFixture, AnOfferClosedByTheUserIsNotShownAgain)
{
    QWidget window;
    auto* prompt = new UpdatePrompt(&window, state);
    window.show();
    check();
    ASSERT_TRUE(prompt->dialog());
    visibleButton(*prompt->dialog(), QStringLiteral("Depois"))->click();
    EXPECT_EQ(state.openOffer(), nullptr);
    EXPECT_FALSE(state.watcher().showing());
    EXPECT_EQ(state.watcher().dismissedVersion(), QStringLiteral("1.4.0"));

    QWidget other;
    auto* next = new UpdatePrompt(&other, state);
    other.show();
    QCoreApplication::processEvents(); // the queued look for an open offer
    EXPECT_EQ(next->dialog(), nullptr);
}
