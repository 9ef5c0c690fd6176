// The file operations on the whole explorer page, against the real engine's listings and
// the host's files channel: what the rows show after each operation in every view mode,
// and operations that go on while the user leaves the folder or closes the tab.
#include "fixture.h"
#include "gated_system.h"

#include "engine_client/engine_launcher.h"
#include "explorer/widgets/explorer_page.h"
#include "files/file_clipboard.h"
#include "files/file_selection.h"
#include "files/undo_stack.h"
#include "files/widgets/files_pane.h"
#include "terminal/terminal_manager.h"
#include "test_support.h"
#include "ui/draggable_entry.h"
#include "ui/message_bar.h"
#include "ui/confirm_dialog.h"
#include "ui/name_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>

using namespace pellara;
using pellara::test::writeFile;

namespace {

class PageOpsTest : public pellara::test::FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        ASSERT_GT(test::await(_ensureEngineAt(test::binDir() + QStringLiteral("/pellara_explorer_engine"))), 0);
        FileClipboard::instance().set({}, false);
        window = std::make_unique<QWidget>();
        window->resize(1280, 780);
        page = new ExplorerPage(window.get());
        page->resize(window->size());
        window->show();
        settle();
    }
    void TearDown() override
    {
        window.reset();
        FilesFixture::TearDown();
    }

    FilesPane& pane() { return *page->filesPane(); }
    void settle()
    {
        ASSERT_TRUE(pellara::test::waitUntil([&] { return pane().shownState() != QLatin1String("pending"); }));
    }
    void go(const QString& folder)
    {
        page->state().navigate(folder);
        ASSERT_EQ(pane().state().path(), folder);
        settle();
    }
    // The names the view draws, sorted; none while the pane shows no rows.
    QStringList drawn()
    {
        QStringList out;
        if (auto* view = qobject_cast<QAbstractItemView*>(pane().itemView()))
            for (int row = 0; row < view->model()->rowCount(); ++row)
                out << view->model()->index(row, 0).data(Qt::DisplayRole).toString();
        out.sort();
        return out;
    }
    QStringList onDisk(const QString& folder) const
    {
        QStringList out = names(folder);
        out.sort();
        return out;
    }
    // Once the operations have ended, the rows match the folder on disk, and exactly
    // `selected` is selected.
    void expectRowsAndSelection(const QStringList& selected)
    {
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().operations().idle() && !pane().state().ops().busy(); }));
        const QString folder = pane().state().path();
        (void)pellara::test::waitUntil(
            [&] { return drawn() == onDisk(folder) && page->state().selection().paths() == selected; });
        EXPECT_EQ(drawn(), onDisk(folder));
        EXPECT_EQ(page->state().selection().paths(), selected);
        EXPECT_FALSE(pane().state().ops().busy());
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = pane().itemView() ? pane().itemView() : &pane();
        QTest::keyClick(target, Qt::Key(k), modifiers);
    }
    // Types `name` into the name dialog once it shows, and submits it.
    void answerName(const QString& name)
    {
        NameDialog* dialog = nullptr;
        ASSERT_TRUE(pellara::test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<NameDialog*>(w); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }));
        dialog->field()->setText(name);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    }
    // A drop of `paths` on the row of `folder`, as the platform's drag delivers it.
    void dropOn(const QString& folder, const QStringList& paths)
    {
        auto* view = qobject_cast<QAbstractItemView*>(pane().itemView());
        ASSERT_NE(view, nullptr);
        const QList<FileEntry>& visible = pane().state().visible();
        const auto it
            = std::find_if(visible.begin(), visible.end(), [&](const FileEntry& e) { return e.path == folder; });
        ASSERT_NE(it, visible.end());
        const qsizetype row = it - visible.begin();
        const QPoint at = pane().itemRect(int(row)).center();
        std::unique_ptr<QMimeData> data(DraggableEntry::payloadData(paths));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    void waitForOperations()
    {
        ASSERT_TRUE(pellara::test::waitUntil([&] { return page->state().operations().idle(); }));
    }

    std::unique_ptr<QWidget> window;
    ExplorerPage* page = nullptr;
};

const QList<std::pair<ViewMode, const char*>> modes = {
    { ViewMode::tree, "tree" },
    { ViewMode::list, "list" },
    { ViewMode::icons, "icons" },
    { ViewMode::columns, "columns" },
};

// After every operation the rows show the disk and the new item is selected, in each view.
TEST_F(PageOpsTest, EveryOperationShowsItsResultWithTheNewItemSelected)
{
    FilesPane* const onePane = &pane();
    for (const auto& [mode, label] : modes) {
        SCOPED_TRACE(label);
        const QString folder = at(QString::fromUtf8(label));
        writeFile(folder + "/a.txt", "a");
        writeFile(folder + "/b.txt", "b");
        QDir(folder).mkdir("alvo");
        page->state().setViewMode(mode);
        go(folder);
        expectRowsAndSelection({});
        FileSelection& selection = page->state().selection();

        key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); // new folder
        answerName("Pasta nova");
        expectRowsAndSelection({ folder + "/Pasta nova" });

        selection.clear();
        pane().state().run(FileAction::newFile); // from the toolbar or the menu
        answerName("c.txt");
        expectRowsAndSelection({ folder + "/c.txt" });

        selection.set({ folder + "/a.txt" });
        key(Qt::Key_F2); // rename
        answerName("d.txt");
        expectRowsAndSelection({ folder + "/d.txt" });

        selection.set({ folder + "/b.txt" });
        key(Qt::Key_C, Qt::ControlModifier);
        key(Qt::Key_V, Qt::ControlModifier);
        expectRowsAndSelection({ folder + "/b 2.txt" });

        key(Qt::Key_Backspace, Qt::ControlModifier); // the copy to the Trash
        expectRowsAndSelection({});
        EXPECT_FALSE(names(folder).contains("b 2.txt"));

        key(Qt::Key_Z, Qt::ControlModifier);
        expectRowsAndSelection({});
        EXPECT_TRUE(names(folder).contains("b 2.txt"));

        dropOn(folder + "/alvo", { folder + "/c.txt", folder + "/d.txt" });
        expectRowsAndSelection({});
        EXPECT_EQ(names(folder + "/alvo"), QStringList({ "c.txt", "d.txt" }));
        EXPECT_EQ(&pane(), onePane); // one pane for the page, whatever the folder or view
    }
}

// The Linux desktop's keys in the files pane: Enter opens, F2 renames, Delete trashes,
// Shift+Delete removes for good after a question, Ctrl+H shows hidden files, Alt+arrows and
// Backspace walk the history, F5 reloads.
TEST_F(PageOpsTest, TheDesktopKeysWorkInTheFilesPane)
{
    const QString folder = at("teclas");
    QDir(folder).mkpath("sub/dentro");
    QDir(folder).mkpath("alvo");
    writeFile(folder + "/alvo/guardado.txt", "x");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/b.txt", "b");
    writeFile(folder + "/c.txt", "c");
    ASSERT_TRUE(QFile::link(folder + "/alvo", folder + "/link"));
    page->state().setViewMode(ViewMode::list);
    go(folder);
    FileSelection& selection = page->state().selection();
    UndoStack& undo = page->state().operations().undoStack();

    // Enter on a folder opens it; Backspace and Alt+← go back, Alt+→ forward, Alt+↑ up.
    selection.set({ folder + "/sub" });
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(page->state().currentTab().path, folder + "/sub");
    key(Qt::Key_Backspace);
    settle();
    EXPECT_EQ(page->state().currentTab().path, folder);
    key(Qt::Key_Right, Qt::AltModifier);
    settle();
    EXPECT_EQ(page->state().currentTab().path, folder + "/sub");
    key(Qt::Key_Left, Qt::AltModifier);
    settle();
    EXPECT_EQ(page->state().currentTab().path, folder);
    go(folder + "/sub/dentro");
    key(Qt::Key_Up, Qt::AltModifier);
    settle();
    EXPECT_EQ(page->state().currentTab().path, folder + "/sub");
    go(folder);

    // F2 renames.
    selection.set({ folder + "/a.txt" });
    key(Qt::Key_F2);
    answerName("d.txt");
    expectRowsAndSelection({ folder + "/d.txt" });

    // Delete moves to the Trash, with one undo entry.
    const qsizetype entries = undo.size();
    selection.set({ folder + "/b.txt" });
    key(Qt::Key_Delete);
    expectRowsAndSelection({});
    EXPECT_FALSE(names(folder).contains("b.txt"));
    EXPECT_EQ(trashFiles().size(), 1);
    EXPECT_EQ(undo.size(), entries + 1);

    // Shift+Delete asks, naming what goes; Cancel leaves everything.
    auto dialogShown = [&] {
        ConfirmDialog* dialog = nullptr;
        EXPECT_TRUE(pellara::test::waitUntil([&] { return (dialog = window->findChild<ConfirmDialog*>()) && dialog->isVisible(); }));
        return dialog;
    };
    selection.set({ folder + "/c.txt", folder + "/link", folder + "/sub" });
    key(Qt::Key_Delete, Qt::ShiftModifier);
    ConfirmDialog* asked = dialogShown();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->windowTitle(), QStringLiteral("Excluir permanentemente 3 itens?"));
    QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !window->findChild<ConfirmDialog*>(); }));
    waitForOperations();
    EXPECT_TRUE(names(folder).contains("c.txt"));
    EXPECT_TRUE(names(folder).contains("sub"));
    // Confirmed: gone for good, not in the Trash, no undo; the link's target stays whole.
    key(Qt::Key_Delete, Qt::ShiftModifier);
    asked = dialogShown();
    ASSERT_TRUE(asked);
    QTest::mouseClick(asked->confirmButton(), Qt::LeftButton);
    expectRowsAndSelection({});
    EXPECT_EQ(onDisk(folder), QStringList({ "alvo", "d.txt" }));
    EXPECT_EQ(names(folder + "/alvo"), QStringList({ "guardado.txt" }));
    EXPECT_EQ(trashFiles().size(), 1);
    EXPECT_EQ(undo.size(), entries + 1);
    // The offscreen platform has no window manager to give the window back after the dialog.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), pane().itemView());

    // F5 lists what appeared meanwhile; Ctrl+H shows the hidden files and hides them again.
    writeFile(folder + "/novo.txt", "n");
    writeFile(folder + "/.oculto", "h");
    key(Qt::Key_F5);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return drawn().contains("novo.txt"); }));
    EXPECT_FALSE(drawn().contains(".oculto"));
    key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(drawn().contains(".oculto"));
    key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(drawn().contains(".oculto"));
}

// Several chosen: the line under the rows counts them and adds the files' size. A Trash says
// what went, with "Desfazer" bringing it all back; the paste hint goes once the paste runs.
TEST_F(PageOpsTest, TheUserSeesWhatIsChosenTrashedAndPasted)
{
    const QString folder = at("retorno");
    QDir(folder).mkpath("pasta");
    QDir(folder).mkpath("destino");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/b.txt", "bb");
    writeFile(folder + "/c.txt", "c");
    page->state().setViewMode(ViewMode::list);
    go(folder);
    FileSelection& selection = page->state().selection();
    MessageBar& bar = MessageBar::instance();

    const struct {
        QStringList chosen;
        QString line;
    } cases[] = {
        { { "a.txt", "b.txt", "c.txt" }, "3 selecionados · 4 B" },
        { { "pasta", "destino" }, "2 selecionados" },
        { { "pasta", "b.txt" }, "2 selecionados · 2 B" },
        { { "a.txt" }, "" },
        { {}, "" },
    };
    for (const auto& c : cases) {
        QStringList paths;
        for (const QString& name : c.chosen)
            paths << folder + "/" + name;
        selection.set(paths);
        EXPECT_EQ(pane().selectionText(), c.line) << c.chosen.join(", ").toStdString();
    }

    // Delete: the bar says what went and offers "Desfazer", which brings it all back.
    selection.set({ folder + "/a.txt", folder + "/b.txt" });
    key(Qt::Key_Delete);
    expectRowsAndSelection({});
    EXPECT_EQ(bar.text(), QStringLiteral("2 itens movidos para a Lixeira"));
    EXPECT_EQ(bar.actionLabel(), QStringLiteral("Desfazer"));
    const qsizetype entries = page->state().operations().undoStack().size();
    bar.runAction();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return names(folder).contains("a.txt") && names(folder).contains("b.txt"); }));
    expectRowsAndSelection({});
    EXPECT_EQ(page->state().operations().undoStack().size(), entries - 1);
    selection.set({ folder + "/c.txt" });
    key(Qt::Key_Delete);
    expectRowsAndSelection({});
    EXPECT_EQ(bar.text(), QStringLiteral("“c.txt” movido para a Lixeira"));

    // Copy shows the hint; the paste takes it away.
    selection.set({ folder + "/a.txt" });
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(bar.text(), FileWork::clipboardMessage(1, false));
    go(folder + "/destino");
    key(Qt::Key_V, Qt::ControlModifier);
    expectRowsAndSelection({ folder + "/destino/a.txt" });
    EXPECT_NE(bar.text(), FileWork::clipboardMessage(1, false));
}

// "Copiar caminho" puts the chosen paths (or the folder's) on the clipboard; "Abrir no
// terminal" opens a terminal in the chosen folder, a file's folder or the pane's folder.
TEST_F(PageOpsTest, TheMenuCopiesPathsAndOpensTerminals)
{
    const QString folder = at("caminhos");
    QDir(folder).mkpath("sub");
    writeFile(folder + "/a.txt", "a");
    writeFile(folder + "/b.txt", "b");
    page->state().setViewMode(ViewMode::list);
    go(folder);
    FileSelection& selection = page->state().selection();
    QClipboard* clipboard = QGuiApplication::clipboard();

    selection.set({ folder + "/a.txt", folder + "/b.txt" });
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), folder + "/a.txt\n" + folder + "/b.txt");
    selection.clear();
    pane().state().run(FileAction::copyPath);
    EXPECT_EQ(clipboard->text(), folder);
    // Copying a path is not a copy of the files: nothing to paste.
    EXPECT_FALSE(FileClipboard::instance().hasPaths());

    auto* terminals = dynamic_cast<TerminalManager*>(&page->state().terminals());
    ASSERT_NE(terminals, nullptr);
    const struct {
        QStringList chosen;
        QString folder;
    } cases[] = {
        { { folder + "/sub" }, folder + "/sub" },
        { { folder + "/a.txt" }, folder },
        { {}, folder },
    };
    for (const auto& c : cases) {
        selection.set(c.chosen);
        const int before = terminals->count();
        pane().state().run(FileAction::openTerminal);
        ASSERT_EQ(terminals->count(), before + 1) << c.chosen.join(", ").toStdString();
        EXPECT_EQ(terminals->active()->folder, c.folder) << c.chosen.join(", ").toStdString();
    }
    terminals->dispose();
}

enum class Leave { navigate, closeTab };
enum class Kind { trash, paste, drop };

// Four items moved by a multi-item operation; the user leaves after two of them.
TEST_F(PageOpsTest, AnOperationGoesOnWhenTheUserLeavesInTheMiddle)
{
    const struct {
        Kind kind;
        Leave leave;
        const char* what;
    } cases[] = {
        { Kind::trash, Leave::navigate, "trash, navigate" },
        { Kind::trash, Leave::closeTab, "trash, close tab" },
        { Kind::paste, Leave::navigate, "paste, navigate" },
        { Kind::paste, Leave::closeTab, "paste, close tab" },
        { Kind::drop, Leave::navigate, "drop, navigate" },
        { Kind::drop, Leave::closeTab, "drop, close tab" },
    };
    const QStringList files = { "f1.txt", "f2.txt", "f3.txt", "f4.txt" };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = at(QStringLiteral("caso%1").arg(++round));
        const QString source = base + "/origem";
        const QString target = c.kind == Kind::paste ? base + "/destino" : source + "/alvo";
        QStringList paths;
        for (const QString& f : files) {
            writeFile(source + "/" + f, f.toUtf8());
            paths << source + "/" + f;
        }
        QDir().mkpath(target);
        const QStringList trashedBefore = trashFiles();
        const qsizetype undoBefore = UndoStack::instance().size();
        pellara::test::GatedFiles gate;

        go(source);
        if (c.kind == Kind::paste) {
            page->state().selection().set(paths);
            key(Qt::Key_X, Qt::ControlModifier);
            go(target);
        }
        if (c.leave == Leave::closeTab) {
            page->state().newTab();
            settle();
            ASSERT_EQ(page->state().currentIndex(), 1);
        }
        gate.holdAfter(2);
        switch (c.kind) {
        case Kind::trash:
            page->state().selection().set(paths);
            key(Qt::Key_Backspace, Qt::ControlModifier);
            break;
        case Kind::paste:
            key(Qt::Key_V, Qt::ControlModifier);
            break;
        case Kind::drop:
            dropOn(target, paths);
            break;
        }
        ASSERT_TRUE(pellara::test::waitUntil([&] { return gate.waiting() == 1; })); // two done, the third asked for
        if (c.leave == Leave::navigate)
            go(base);
        else
            page->state().closeTab(1);
        EXPECT_FALSE(pane().state().ops().busy()); // the pane shown is free at once
        gate.release();
        waitForOperations();

        EXPECT_TRUE(names(source).isEmpty() || names(source) == QStringList({ "alvo" }));
        if (c.kind == Kind::trash) {
            EXPECT_EQ(trashFiles().size(), trashedBefore.size() + 4);
        } else {
            EXPECT_EQ(names(target), files);
        }
        ASSERT_EQ(UndoStack::instance().size(), undoBefore + 1);
        EXPECT_EQ(UndoStack::instance().entries().last().size(), 4);
        if (c.kind == Kind::paste) {
            EXPECT_FALSE(FileClipboard::instance().hasPaths());
        }
        // The folder now shown is read again, and the whole operation can be undone from it.
        expectRowsAndSelection({});
        key(Qt::Key_Z, Qt::ControlModifier);
        waitForOperations();
        EXPECT_EQ(names(source).filter(".txt"), files);
    }
}

} // namespace
