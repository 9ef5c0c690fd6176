// The cleanup and space pages list the same disks with the same figures, read from the real
// engine answering a recording fake df.
#include "cleanup/cleanup_state.h"
#include "cleanup/widgets/cleanup_page.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "space/space_state.h"
#include "space/widgets/space_page.h"
#include "test_support.h"
#include "ui/card_controls.h"
#include "ui/progress_controls.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace pellara;

// Both pages are built on one client and their figures are read back from the widgets, so the
// comparison covers the formatting and the bars as well as the numbers behind them.
TEST(DisksAgree, CleanupAndSpacePagesShowTheSameDisksAndFigures)
{
    test::EngineFixture engine;
    // The root disk keeps 15 % of its blocks for root: 35 used + 50 available of 100, so
    // 41 % in use as df says (35 ÷ 85), not 35 % of the size.
    engine.addTool(QStringLiteral("df"),
        test::EngineFixture::dfOutput({ "/dev/vda1 ext4 104857600 36700160 52428800 42% /",
            "tmpfs tmpfs 8388608 0 8388608 0% /run", "/dev/vda1 ext4 104857600 36700160 52428800 42% /srv/bind",
            "/dev/loop2 squashfs 2097152 2097152 0 100% /snap/core22/1380",
            "/dev/vda15 vfat 126976 6186 120790 5% /boot/efi",
            "/dev/sdb1 ext4 20971520 19922944 1048576 95% /media/ana/Fotos" }));
    auto client = engine.client();

    SpaceState spaceState(engine.home() + QStringLiteral("/servers.json"), engine.home(), *client);
    QWidget window; // its pages go before the state they show
    window.resize(1000, 700);
    auto* cleanup = new CleanupPage(CleanupState::of(*client), &window);
    cleanup->resize(window.size());
    auto* space = new SpacePage(spaceState, {}, &window);
    window.show();
    // The test writes no servers.json, and the single card is the one for this machine.
    ASSERT_EQ(space->cards().size(), 1);
    MachineCard* here = space->cards()[0];
    // Of the six df rows two are expected: the tmpfs, the second mount of /dev/vda1, the squashfs
    // image and /boot/efi are left out. The card must also have finished measuring, or its bars
    // could still be incomplete.
    ASSERT_TRUE(test::waitUntil([&] { return cleanup->diskTexts().size() == 2 && !here->measuring(); }, 30000));

    // A common form for one disk row of either page, so that the two lists can be compared field
    // by field.
    struct Shown {
        QString name;
        QString free; // "X livres de Y"
        double share;
    };
    QList<Shown> cleanupRows;
    for (QWidget* row : cleanup->findChildren<QWidget*>(QStringLiteral("diskRow"))) {
        // The labels are told apart by position, name first and free text second, so reordering
        // them in the row widget breaks this test.
        const auto labels = row->findChildren<QLabel*>();
        cleanupRows.append({ labels.value(0)->text(), labels.value(1)->text(), row->findChild<UsageBar*>()->ratio() });
    }
    QList<Shown> spaceRows;
    const auto texts = here->barTexts();
    const auto bars = here->bars();
    // Texts and bars are paired by index below, so their counts have to match.
    ASSERT_EQ(texts.size(), bars.size());
    for (int i = 0; i < texts.size(); ++i) {
        // The card also has a memory bar, which has no counterpart on the cleanup page.
        if (texts[i].first == QLatin1String("RAM"))
            continue;
        // The space page adds the share in use after a separator. Cutting there turns "50.0 GB
        // livres de 100.0 GB  ·  41% em uso" into the part the cleanup page shows.
        spaceRows.append({ texts[i].first, texts[i].second.section(QStringLiteral("  ·  "), 0, 0), bars[i]->value() });
    }
    ASSERT_EQ(cleanupRows.size(), 2);
    ASSERT_EQ(spaceRows.size(), 2);
    EXPECT_EQ(cleanupRows[0].name, QStringLiteral("Disco do sistema"));
    EXPECT_EQ(cleanupRows[1].name, QStringLiteral("/media/ana/Fotos"));
    EXPECT_DOUBLE_EQ(cleanupRows[0].share, 35.0 / 85.0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(spaceRows[i].name, cleanupRows[i].name);
        EXPECT_EQ(spaceRows[i].free, cleanupRows[i].free);
        EXPECT_DOUBLE_EQ(spaceRows[i].share, cleanupRows[i].share) << cleanupRows[i].name.toStdString();
    }
    // 35 ÷ 85 is 0.4118, so 41%. The figure is worked out from the blocks and is not the 42% in
    // df's own column.
    EXPECT_EQ(texts[0].second, QStringLiteral("50.0 GB livres de 100.0 GB  ·  41% em uso"));
    // The flags ask df for 1024-byte blocks, one line per file system and the type column, the
    // layout that the fake rows follow.
    EXPECT_EQ(engine.calls(QStringLiteral("df")).value(0), QStringLiteral("-kPT"));
}
