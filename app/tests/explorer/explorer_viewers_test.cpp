// The page with its details panel and viewers, against the real engine: the panel follows
// the selection and the toolbar's button; files the app shows open in its viewer.
#include "details/widgets/details_pane.h"
#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/files_toolbar.h"
#include "files/widgets/files_pane.h"
#include "preview/widgets/content_preview.h"
#include "test_support.h"
#include "ui/tool_button.h"
#include "ui/viewer_dialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;

TEST(PageViewers, DetailsFollowTheSelectionAndFilesOpenInTheViewer)
{
    ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
    QTemporaryDir dir;
    const QString home = dir.path();
    qputenv("HOME", home.toUtf8());
    test::writeFile(home + "/leia.md", "# Olá\n");
    test::writeFile(home + "/.oculto", "x");
    QDir(home).mkpath("pasta");
    QWidget window;
    window.resize(1280, 780);
    auto* page = new ExplorerPage(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return page->filesPane() && page->filesPane()->state().status() == FilesPaneState::Status::ready; }));

    DetailsSide* side = page->detailsSide();
    EXPECT_TRUE(side->isVisible());
    EXPECT_EQ(side->width(), 260);
    const QString title = page->state().currentTab().title();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->detailsPane()->texts().value(2) == QStringLiteral("3"); }));
    EXPECT_EQ(page->detailsPane()->texts(), (QStringList { title, "Itens", "3" })); // hidden entries counted

    page->state().selection().set({ home + "/leia.md" });
    ASSERT_TRUE(page->detailsPane()->preview());
    EXPECT_EQ(page->detailsPane()->preview()->entry().name, QStringLiteral("leia.md"));
    page->state().selection().set({ home + "/leia.md", home + "/pasta" });
    // Several: the folder, and what the chosen amount to (the files' size, 7 B).
    EXPECT_EQ(page->detailsPane()->texts(), (QStringList { title, "Itens", "3", "Seleção", "2 selecionados · 7 B" }));

    QTest::mouseClick(page->toolbar()->button(QStringLiteral("Painel de detalhes")), Qt::LeftButton);
    EXPECT_FALSE(side->isVisible());
    QTest::mouseClick(page->toolbar()->button(QStringLiteral("Painel de detalhes")), Qt::LeftButton);
    EXPECT_TRUE(side->isVisible());

    // Opening a Markdown file shows it in the viewer window, not in another program.
    for (const FileEntry& e : page->filesPane()->state().visible()) {
        if (e.name == QStringLiteral("leia.md"))
            page->state().open(e);
    }
    ASSERT_EQ(ViewerDialog::stack().size(), 1);
    EXPECT_TRUE(ViewerDialog::stack().first()->findChild<ContentPreview*>());
    ViewerDialog::stack().first()->requestClose();
}
