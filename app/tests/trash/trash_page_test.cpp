// The Trash page and its state over real Trash folders: a home Trash and a stand-in volume's
// .Trash-$uid, filled by this app's own move to the Trash and by hand as another program
// leaves items there.
#include "accessibility.h"
#include "common/trash.h"
#include "core/async.h"
#include "core/path_bytes.h"
#include "explorer/widgets/explorer_page.h"
#include "explorer/widgets/sidebar.h"
#include "platform/linux_trash.h"
#include "platform/system_layer.h"
#include "shell/section_pages.h"
#include "test_support.h"
#include "trash/trash_page_state.h"
#include "trash/widgets/trash_model.h"
#include "trash/widgets/trash_page.h"
#include "ui/confirm_dialog.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace pellara;
using pellara::test::readFile;
using pellara::test::str;
using pellara::test::writeFile;

namespace {

// Polls the top-level windows until a ConfirmDialog is visible. The wait's own result is dropped
// because the pointer already tells: null means none appeared, so callers assert on it before use.
ConfirmDialog* openDialog()
{
    ConfirmDialog* found = nullptr;
    (void)pellara::test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Members are initialised in the order they are declared, and each path is built from the ones
// above it, so the order must stay. Destruction runs the other way: the state goes first, then the
// trash it works on, and the temporary folder last.
class Trash : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString home = dir.path() + QStringLiteral("/casa");
    QString homeTrash = home + QStringLiteral("/.local/share/Trash");
    QString volume = dir.path() + QStringLiteral("/pendrive");
    QString volumeTrash = volume + QStringLiteral("/.Trash-") + QString::number(::getuid());
    // The lambda holds its own copy of the volume path and names that one folder as the whole list
    // of volumes.
    LinuxTrash trash { homeTrash, [v = volume] { return QStringList { v }; } };
    TrashPageState state;

    // The facilities keep a pointer to a member of this fixture, so TearDown must clear it before
    // the members are destroyed. The state is built earlier than this call, which is why loading
    // is left to the test bodies.
    void SetUp() override { setSystemFacilities({ .trash = &trash }); }
    void TearDown() override { setSystemFacilities({}); }

    // Moved there by this app, as the explorer's Delete does.
    void trashHere(const QString& path)
    {
        // The item is named by its parent's descriptor plus a bare file name: for
        // casa/Documentos/foto.jpg the descriptor is Documentos and the name foto.jpg. The full
        // path goes along separately.
        const QFileInfo info(path);
        const int dirFd = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dirFd, 0);
        const common::TrashOutcome out = common::moveToTrash(dirFd, encodePath(info.fileName()).toStdString(),
            { encodePath(homeTrash).toStdString(), encodePath(path).toStdString() }, encodePath(path).toStdString());
        ::close(dirFd);
        // Checked after the close, since a failing ASSERT returns from the helper at once and
        // would leave the descriptor open. It ends the helper only, not the test that called it.
        ASSERT_EQ(out.error, 0) << out.step;
    }
    // Left by another program: files/NAME and its record.
    void leave(const QString& trashFolder, const QString& name, const QByteArray& recordedPath,
        const QByteArray& date, const QByteArray& content = "x")
    {
        // The recorded path and date are written exactly as given, so a caller can leave percent
        // escapes, a path relative to the volume, or a date that does not parse.
        writeFile(trashFolder + QStringLiteral("/files/") + name, content);
        writeFile(trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
            "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=" + date + "\n");
    }
    // Returns once the listing has left pending, whether it succeeded or not, so a test still has
    // to check the state or the items it got.
    void loaded(TrashPageState& s)
    {
        s.load();
        ASSERT_TRUE(pellara::test::waitUntil([&] { return s.state() != LoadState::pending; }));
    }
    // Waits for the running operation and the listing together, as the checks that follow read
    // both the message and the items. It passes at once when nothing has started.
    void idle(TrashPageState& s)
    {
        ASSERT_TRUE(pellara::test::waitUntil([&] { return !s.busy() && s.state() != LoadState::pending; }));
    }
    // The names come from the recorded paths, not from the names under files/: the item stored as
    // notas.txt is listed as “notas antigas.txt”.
    QStringList names(const TrashPageState& s)
    {
        QStringList out;
        for (const TrashedItem& i : s.items())
            out << i.name();
        return out;
    }
};

} // namespace

TEST_F(Trash, ListsWhatThisAppAndOthersTrashedNewestFirst)
{
    const QString docs = home + QStringLiteral("/Documentos");
    writeFile(docs + QStringLiteral("/relatório.pdf"), "12345");
    // Trashed during the test itself, so its date is later than the fixed ones below and it must
    // come first.
    trashHere(docs + QStringLiteral("/relatório.pdf"));
    leave(homeTrash, QStringLiteral("notas.txt"), "/home/ana/Notas/notas%20antigas.txt", "2020-01-02T03:04:05");
    leave(volumeTrash, QStringLiteral("praia.jpg"), "fotos/praia.jpg", "2023-06-07T08:09:10", "jpg");
    // “ontem” is no date: the item is still listed, after the dated ones, and its date column
    // shows "--".
    leave(homeTrash, QStringLiteral("sem data"), "/x/sem data", "ontem");

    loaded(state);
    ASSERT_EQ(state.state(), LoadState::ready) << str(state.error());
    EXPECT_EQ(names(state), (QStringList { "relatório.pdf", "praia.jpg", "notas antigas.txt", "sem data" }));

    TrashPage page(state);
    idle(state);
    ASSERT_EQ(str(page.shownState()), "list");
    const TrashModel& model = *page.model();
    QStringList headers, row;
    for (int c = 0; c < model.columnCount(); ++c) {
        headers << model.headerData(c, Qt::Horizontal).toString();
        // Row 1 is praia.jpg. Its relative record fotos/praia.jpg resolves against the volume,
        // giving the folder volume/fotos, and its three bytes of content give "3 B".
        row << model.index(1, c).data().toString();
    }
    EXPECT_EQ(headers, (QStringList { "Nome", "Pasta original", "Excluído em", "Tamanho" }));
    EXPECT_EQ(row, (QStringList { "praia.jpg", volume + "/fotos", "07/06/2023 08:09", "3 B" }));
    EXPECT_EQ(str(model.index(0, TrashModel::folder).data().toString()), str(docs));
    EXPECT_EQ(str(model.index(3, TrashModel::deleted).data().toString()), "--");
    // Nothing chosen: only the emptying is offered.
    EXPECT_FALSE(page.restoreButton()->isEnabled());
    EXPECT_FALSE(page.eraseButton()->isEnabled());
    EXPECT_TRUE(page.emptyButton()->isEnabled());
}

TEST_F(Trash, RestoresUnderAFreeNameAndMakesTheFolderAgain)
{
    const QString docs = home + QStringLiteral("/Documentos");
    writeFile(docs + QStringLiteral("/foto.jpg"), "antiga");
    trashHere(docs + QStringLiteral("/foto.jpg"));
    // Takes the old name again before the restore, so the trashed copy has to come back as “foto
    // 2.jpg” and leave this one untouched.
    writeFile(docs + QStringLiteral("/foto.jpg"), "nova");
    // The folder 2024 was never made on the volume, so restoring this item has to create it.
    leave(volumeTrash, QStringLiteral("plano.md"), "2024/plano.md", "2024-01-01T00:00:00", "# plano");
    loaded(state);
    ASSERT_EQ(state.items().size(), 2);

    TrashPage page(state);
    idle(state);
    page.view()->selectAll();
    ASSERT_TRUE(page.restoreButton()->isEnabled());
    QSignalSpy said(&state, &TrashPageState::said);
    QTest::mouseClick(page.restoreButton(), Qt::LeftButton);
    idle(state);
    // One message covers the whole selection. This count also shows that the restore really ran,
    // which the wait alone would not.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(str(said.at(0).at(0).toString()), "2 itens restaurados.");
    EXPECT_EQ(readFile(docs + QStringLiteral("/foto 2.jpg")), "antiga");
    EXPECT_EQ(readFile(docs + QStringLiteral("/foto.jpg")), "nova");
    EXPECT_EQ(readFile(volume + QStringLiteral("/2024/plano.md")), "# plano");
    EXPECT_TRUE(state.items().isEmpty());
    EXPECT_EQ(str(page.shownState()), "empty");
    // The records must go along with the files, or the info folder would keep entries for items no
    // longer there.
    EXPECT_TRUE(QDir(homeTrash + QStringLiteral("/info")).isEmpty());
}

TEST_F(Trash, TheOneItemDoneIsTheOneNamed)
{
    // Recorded under the temporary home because this test really restores to that path. Tests that
    // only list or erase can use made-up ones such as /x/a.txt.
    leave(homeTrash, QStringLiteral("novo.txt"), encodePath(home) + "/Notas/novo.txt", "2024-01-01T00:00:00");
    leave(homeTrash, QStringLiteral("velho.txt"), encodePath(home) + "/Notas/velho.txt", "2020-01-01T00:00:00");
    loaded(state);
    ASSERT_EQ(names(state), (QStringList { "novo.txt", "velho.txt" }));
    // The newest one's record goes before it is restored: only the second one comes back.
    ASSERT_TRUE(QFile::remove(homeTrash + QStringLiteral("/info/novo.txt.trashinfo")));
    QSignalSpy said(&state, &TrashPageState::said);
    // The items were listed before the record was removed, so both are still passed. The first
    // fails and the second succeeds, and the message must name velho.txt rather than whichever
    // came first.
    detach(state.restore(state.items()));
    idle(state);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(str(said.at(0).at(0).toString()),
        str(QStringLiteral("“velho.txt” restaurado em “%1/Notas”. “novo.txt” não está mais na Lixeira.").arg(home)));
    EXPECT_EQ(readFile(home + QStringLiteral("/Notas/velho.txt")), "x");
}

TEST_F(Trash, RemovalAndEmptyingAskFirstAndNeverFollowALink)
{
    const QString outside = dir.path() + QStringLiteral("/fora");
    writeFile(outside + QStringLiteral("/tese.tex"), "não me apague");
    QDir().mkpath(homeTrash + QStringLiteral("/files"));
    // A link to a whole folder: an erase that descended through it would delete tese.tex. It is
    // made by hand, with its record, because leave() writes regular files.
    ASSERT_TRUE(QFile::link(outside, homeTrash + QStringLiteral("/files/atalho")));
    writeFile(homeTrash + QStringLiteral("/info/atalho.trashinfo"),
        "[Trash Info]\nPath=/home/ana/atalho\nDeletionDate=2024-05-01T10:00:00\n");
    leave(homeTrash, QStringLiteral("a.txt"), "/x/a.txt", "2024-04-01T10:00:00");
    leave(volumeTrash, QStringLiteral("b.txt"), "b.txt", "2024-03-01T10:00:00");
    loaded(state);
    TrashPage page(state);
    page.show();
    idle(state);
    ASSERT_EQ(names(state), (QStringList { "atalho", "a.txt", "b.txt" }));

    // "Cancelar" leaves everything as it was.
    page.view()->selectionModel()->select(
        page.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(page.eraseButton(), Qt::LeftButton);
    ConfirmDialog* ask = openDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(str(ask->windowTitle()), "Excluir permanentemente “atalho”?");
    ask->cancelButton()->click();
    QApplication::processEvents();
    // Asks about the link itself, since exists() would answer for the folder it points at.
    EXPECT_TRUE(QFileInfo(homeTrash + QStringLiteral("/files/atalho")).isSymLink());

    // Confirmed: the link goes, never what it points at.
    QSignalSpy said(&state, &TrashPageState::said);
    QTest::mouseClick(page.eraseButton(), Qt::LeftButton);
    ask = openDialog();
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    // The spy was created after the cancelled attempt, so the first message it holds belongs to
    // the confirmed erase. idle() then lets the listing settle before the names are read.
    ASSERT_TRUE(said.wait());
    idle(state);
    EXPECT_EQ(str(said.at(0).at(0).toString()), "“atalho” excluído permanentemente.");
    // exists() follows links, so it is false here only because the link is gone: the target is
    // still in place, as the next check shows.
    EXPECT_FALSE(QFileInfo(homeTrash + QStringLiteral("/files/atalho")).exists());
    EXPECT_EQ(readFile(outside + QStringLiteral("/tese.tex")), "não me apague");
    EXPECT_EQ(names(state), (QStringList { "a.txt", "b.txt" }));

    QTest::mouseClick(page.emptyButton(), Qt::LeftButton);
    ask = openDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(str(ask->windowTitle()), "Esvaziar a lixeira?");
    // The two left are a.txt in the home Trash and b.txt on the volume, so the count and the
    // emptying span both folders.
    EXPECT_EQ(str(ask->text()), "2 itens serão excluídos para sempre.");
    ask->confirmButton()->click();
    ASSERT_TRUE(said.wait());
    idle(state);
    // Index 1, because the same spy already holds the message from the erase.
    EXPECT_EQ(str(said.at(1).at(0).toString()), "Lixeira esvaziada.");
    EXPECT_TRUE(state.items().isEmpty());
    EXPECT_TRUE(QDir(volumeTrash + QStringLiteral("/files")).isEmpty());
    EXPECT_EQ(str(page.shownState()), "empty");
    EXPECT_EQ(readFile(outside + QStringLiteral("/tese.tex")), "não me apague");
}

// The fixture's own state takes no part: the page comes from installSectionPages and reaches the
// temporary Trash folders through the facilities set in SetUp.
TEST_F(Trash, TheSidebarsLixeiraRowShowsThePage)
{
    leave(homeTrash, QStringLiteral("a.txt"), "/x/a.txt", "2024-04-01T10:00:00");
    QWidget window;
    window.resize(1100, 700);
    // Owned by the window, which deletes it at the end of the test.
    auto* explorer = new ExplorerPage(&window);
    installSectionPages(*explorer);
    explorer->resize(window.size());
    window.show();
    QAccessibleInterface* row = test::findAccessible(explorer->sidebar(), QAccessible::ListItem, "Lixeira");
    ASSERT_NE(row, nullptr);
    // Pressed through the accessibility interface, so the row must be found by role and name and
    // also act when an assistive tool presses it.
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    TrashPage* page = nullptr;
    ASSERT_TRUE(pellara::test::waitUntil([&] {
        // Looked up again on each poll, as the page may not exist yet; the null test has to come
        // before the other two conditions.
        page = window.findChild<TrashPage*>();
        return page && page->isVisible() && page->shownState() == QLatin1String("list");
    }));
    EXPECT_EQ(page->model()->rowCount(), 1);
    // On failure the message lists the controls that lack an accessible name.
    EXPECT_TRUE(test::unnamedControls(&window).isEmpty()) << str(test::unnamedControls(&window).join(", "));
}
