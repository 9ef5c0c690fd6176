/*
 * Puts file actions through the whole chain on real files: FileWork takes an action, learns about
 * its pane through FileWorkHooks and passes the disk work to the FileOperations queue, which fills
 * the clipboard and undo stack that the tests inspect. The hooks are played by the fixture, so a
 * test sets the folder, the selection and the coming dialog answer before it runs an action. Copy,
 * cut and preview have their effect inside the call. Work on the disk ends later, and the tests
 * wait for a signal or an idle queue before they check files, messages and history.
 */
#include "fixture.h"
#include "gated_system.h"

#include "core/async.h"
#include "files/file_clipboard.h"
#include "files/file_operations.h"
#include "files/file_ops.h"
#include "files/file_selection.h"
#include "files/file_views.h"
#include "files/file_work.h"
#include "files/undo_stack.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <unistd.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

// A result that arrives on a later turn of the event loop, as a dialog's or a listing's does.
// Nothing runs once `context` is gone.
template <typename T> QFuture<T> later(QObject* context, T value)
{
    // QPromise can only be moved, so a shared pointer lets the copyable callback hold it after
    // this function returns. If the context goes first, the callback is dropped with the promise,
    // and an unfinished QPromise cancels its future, so a waiter does not hang.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    // The value is copied into the callback now; changing the fixture's answer afterwards does not
    // affect a dialog already asked.
    QTimer::singleShot(0, context, [promise, value] {
        promise->addResult(value);
        promise->finish();
    });
    return promise->future();
}

// Runs `fn` on a later turn; the future ends after it.
QFuture<void> laterDo(QObject* context, std::function<void()> fn)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(0, context, [promise, fn] {
        // The order matters: whoever waits on the future must find the work of fn done. The
        // refresh hook relies on this to have the new listing in place.
        fn();
        promise->finish();
    });
    return promise->future();
}

// One pane on a real folder: its listing is read afresh on every refresh, and what the
// actions show or ask for is recorded.
class FileWorkTest : public pellara::test::FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        folder = work();
        FileWorkHooks hooks;
        hooks.folder = [this] { return folder; };
        hooks.visible = [this] { return visible; };
        // The choice is worked out from the visible rows, so a stale listing would give a wrong
        // one. That is why select() reads the folder again first.
        hooks.chosen = [this] { return withoutNested(selection.of(visible)); };
        hooks.refresh = [this] {
            // Counted when the refresh is asked for; the folder itself is read on a later turn,
            // using whatever path it holds by then.
            ++refreshes;
            return laterDo(&timers, [this] { visible = entries(folder); });
        };
        hooks.message = [this](const QString& m) { messages.append(m); };
        hooks.offer = [this](const QString& text, const QString& label, std::function<void()> action) {
            offers.append({ text + " / " + label, std::move(action) });
        };
        hooks.askName = [this](const QString& button, const QString& initial, bool isFolder, const QString& title) {
            asked.append(QStringList { button, initial, isFolder ? "pasta" : "arquivo", title });
            return later(&timers, answer);
        };
        hooks.menu = [this](QPoint, bool folderContext, bool clipboardHasPaths, int chosen) {
            menus.append({ folderContext, clipboardHasPaths, chosen });
            return later(&timers, menuPick);
        };
        hooks.takeFocus = [this] { ++focus; };
        hooks.preview = [this](const QStringList& paths, qsizetype index) {
            previewPaths = paths;
            previewIndex = index;
        };
        // Messages from the queue and from the pane end up in one list, so a check on its size
        // also notices something reported twice.
        QObject::connect(&operations, &FileOperations::message, [this](const QString& m) { messages.append(m); });
        ops = std::make_unique<FileWork>(selection, hooks, operations);
        visible = entries(folder);
    }

    // Selects these names of the current folder.
    void select(const QStringList& names)
    {
        visible = entries(folder);
        QStringList paths;
        for (const QString& n : names)
            paths.append(joinPath(folder, n));
        selection.set(paths);
    }
    // Runs an action that goes through _work and waits for its end.
    void runAndWait(FileAction action)
    {
        // The spy has to exist before the action starts, or an early end would be missed. The wait
        // below first looks for a signal already received, then allows ten seconds.
        QSignalSpy done(ops.get(), &FileWork::worked);
        const int refreshed = refreshes;
        ops->run(action);
        ASSERT_TRUE(done.count() > 0 || done.wait(10000));
        EXPECT_FALSE(ops->busy());
        // One action must read the folder again exactly once, whether it succeeded or failed.
        EXPECT_EQ(refreshes, refreshed + 1);
    }
    // Nothing was queued: no operation waits or runs.
    void expectNothingStarted()
    {
        EXPECT_FALSE(ops->busy());
        EXPECT_TRUE(operations.idle());
    }

    struct MenuCall {
        bool folderContext, clipboardHasPaths;
        int chosen;
    };

    QString folder;
    QList<FileEntry> visible;
    QList<std::pair<QString, std::function<void()>>> offers;
    QStringList previewPaths;
    qsizetype previewIndex = -1;
    FileSelection selection;
    FileClipboard clipboard;
    UndoStack undo;
    // Declared after the clipboard and undo stack it works on and before the FileWork that uses
    // it. Members are destroyed in reverse, so each user goes before what it uses.
    FileOperations operations { clipboard, undo };
    std::unique_ptr<FileWork> ops;
    QStringList messages;
    QList<QStringList> asked;
    // Without a value this stands for a cancelled dialog.
    std::optional<QString> answer;
    QList<MenuCall> menus;
    std::optional<FileAction> menuPick;
    int refreshes = 0;
    int focus = 0;
    QObject timers; // the fixture's pending answers go with it
};

TEST_F(FileWorkTest, CopyPasteInTheSameFolderAndItsUndo)
{
    writeFile(at("a.txt"), "um");
    select({ "a.txt" });
    // Copying touches only the clipboard, so it is complete when run() returns and needs no wait.
    ops->run(FileAction::copy);
    EXPECT_EQ(clipboard.paths(), QStringList({ at("a.txt") }));
    EXPECT_FALSE(clipboard.cut());
    EXPECT_EQ(messages.last(), "1 item para copiar. Abra a pasta de destino e use Ctrl+V.");

    runAndWait(FileAction::paste);
    // The name is taken in this folder, so the copy gets a number: "a.txt" becomes "a 2.txt".
    EXPECT_EQ(readFile(at("a 2.txt")), "um");
    EXPECT_EQ(selection.paths(), QStringList({ at("a 2.txt") }));
    EXPECT_EQ(clipboard.paths(), QStringList({ at("a.txt") })); // a copy can be pasted again
    ASSERT_EQ(undo.size(), 1);

    runAndWait(FileAction::undo);
    EXPECT_EQ(messages.last(), "Desfeito: a 2.txt");
    EXPECT_EQ(names(work()), QStringList({ "a.txt" }));
    // Undoing a copy sends it to the Trash instead of deleting it, and the original stays where it
    // was.
    EXPECT_EQ(trashFiles(), QStringList({ "a 2.txt" }));
    EXPECT_TRUE(selection.isEmpty());
}

TEST_F(FileWorkTest, CutAndPasteOfTwoFilesEmptiesTheClipboard)
{
    writeFile(at("src/um.txt"), "1");
    writeFile(at("src/dois.txt"), "2");
    writeFile(at("dst/.keep"), "");
    folder = at("src");
    select({ "um.txt", "dois.txt" });
    ops->run(FileAction::cut);
    EXPECT_EQ(messages.last(), "2 itens para mover. Abra a pasta de destino e use Ctrl+V.");
    EXPECT_TRUE(clipboard.cut());

    // Stands for the user opening the other folder: the pane's path and its listing change
    // together, while the clipboard keeps the cut paths.
    folder = at("dst");
    visible = entries(folder);
    runAndWait(FileAction::paste);
    EXPECT_EQ(names(at("dst")), QStringList({ ".keep", "dois.txt", "um.txt" }));
    EXPECT_TRUE(names(at("src")).isEmpty());
    EXPECT_EQ(QSet<QString>(selection.paths().begin(), selection.paths().end()),
        QSet<QString>({ at("dst/um.txt"), at("dst/dois.txt") }));
    // The moved files are no longer at the paths that were cut, so unlike a copy this clipboard
    // serves only once.
    EXPECT_FALSE(clipboard.hasPaths());

    // The menu no longer offers "Colar", and a second paste does nothing.
    ops->menu({}, std::nullopt);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_FALSE(menus.last().clipboardHasPaths);
    ops->run(FileAction::paste);
    expectNothingStarted();

    // One undo entry for the two moves.
    runAndWait(FileAction::undo);
    EXPECT_EQ(messages.last(), "Desfeito: 2 itens");
    EXPECT_EQ(names(at("src")), QStringList({ "dois.txt", "um.txt" }));
}

TEST_F(FileWorkTest, CutAndPasteBackIntoItsFolderDoesNothing)
{
    writeFile(at("a.txt"), "um");
    select({ "a.txt" });
    ops->run(FileAction::cut);
    runAndWait(FileAction::paste);
    // The file keeps its name: a cut pasted where it already is does not become "a 2.txt" as a
    // copy would. The operation still runs to its end, but leaves no undo entry.
    EXPECT_EQ(names(work()), QStringList({ "a.txt" }));
    EXPECT_TRUE(undo.isEmpty());
    EXPECT_EQ(selection.paths(), QStringList({ at("a.txt") }));
}

TEST_F(FileWorkTest, PasteOfAFolderIntoItselfIsRefused)
{
    writeFile(at("p/sub/f.txt"), "x");
    select({ "p" });
    ops->run(FileAction::cut);
    folder = at("p/sub");
    visible = entries(folder);
    runAndWait(FileAction::paste);
    EXPECT_EQ(messages.last(), "Uma pasta não pode ir para dentro dela mesma");
    EXPECT_EQ(names(at("p/sub")), QStringList({ "f.txt" }));
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(undo.isEmpty());
    // The refused cut stays on the clipboard, so it can still be pasted into a folder that can
    // take it.
    EXPECT_EQ(clipboard.paths(), QStringList({ at("p") })); // nothing was pasted
}

TEST_F(FileWorkTest, CaseOnlyRenameAndItsUndo)
{
    writeFile(at("Foto.JPG"), "img");
    select({ "Foto.JPG" });
    answer = "foto.jpg";
    // Where a file system ignores case, the new name already finds the file itself, so a plain
    // check for an existing target would refuse this rename.
    runAndWait(FileAction::rename);
    // The order is button, proposed name, kind and title, as the askName hook stores them.
    EXPECT_EQ(asked.last(), QStringList({ "Renomear", "Foto.JPG", "arquivo", "Renomear" }));
    EXPECT_EQ(names(work()), QStringList({ "foto.jpg" }));
    EXPECT_EQ(selection.paths(), QStringList({ at("foto.jpg") }));

    runAndWait(FileAction::undo);
    EXPECT_EQ(messages.last(), "Desfeito: Foto.JPG");
    EXPECT_EQ(names(work()), QStringList({ "Foto.JPG" }));
    EXPECT_EQ(readFile(at("Foto.JPG")), "img");
}

TEST_F(FileWorkTest, RenameOntoAnExistingNameChangesNothing)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    select({ "a.txt" });
    answer = "b.txt";
    runAndWait(FileAction::rename);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.last().isEmpty());
    EXPECT_EQ(readFile(at("a.txt")), "a");
    EXPECT_EQ(readFile(at("b.txt")), "b");
    EXPECT_TRUE(undo.isEmpty());
    // A failed rename leaves nothing selected, so the steps below have to select the file again.
    EXPECT_TRUE(selection.isEmpty());

    // Cancelled dialog and an unchanged name: nothing runs, nothing is recorded.
    answer = std::nullopt;
    select({ "a.txt" });
    // A cancelled dialog starts no operation and so sends no worked signal. The focus going back
    // to the pane is the sign that the answer was handled.
    const int focused = focus;
    ops->run(FileAction::rename);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return focus > focused; })); // the answer was taken
    expectNothingStarted();
    answer = "a.txt";
    // An unchanged name does go through the queue, with its signal and refresh, but it adds
    // nothing to the undo history.
    runAndWait(FileAction::rename);
    EXPECT_TRUE(undo.isEmpty());
}

TEST_F(FileWorkTest, NewFolderProposesAFreeName)
{
    QDir(work()).mkdir("Nova pasta");
    QDir(work()).mkdir("Nova pasta 2");
    answer = "Nova pasta 3";
    runAndWait(FileAction::newFolder);
    // Both "Nova pasta" and "Nova pasta 2" exist, so the first free number is 3. The title keeps
    // the plain name.
    EXPECT_EQ(asked.last(), QStringList({ "Criar", "Nova pasta 3", "pasta", "Nova pasta" }));
    EXPECT_TRUE(QFileInfo(at("Nova pasta 3")).isDir());
    EXPECT_EQ(selection.paths(), QStringList({ at("Nova pasta 3") }));

    answer = "Novo arquivo.txt";
    runAndWait(FileAction::newFile);
    EXPECT_EQ(asked.last(), QStringList({ "Criar", "Novo arquivo.txt", "arquivo", "Novo arquivo" }));
    EXPECT_TRUE(QFileInfo(at("Novo arquivo.txt")).isFile());

    // A name taken meanwhile fails with the message and overwrites nothing.
    writeFile(at("ocupado.txt"), "dados");
    answer = "ocupado.txt";
    runAndWait(FileAction::newFile);
    EXPECT_EQ(messages.last(), "Já existe um item com esse nome");
    EXPECT_EQ(readFile(at("ocupado.txt")), "dados");

    // The failed creation left no entry, so undo reaches the last one that worked, the file "Novo
    // arquivo.txt".
    runAndWait(FileAction::undo);
    EXPECT_EQ(messages.last(), "Desfeito: Novo arquivo.txt");
    EXPECT_FALSE(QFile::exists(at("Novo arquivo.txt")));
}

TEST_F(FileWorkTest, TrashWhoseSecondItemFailsKeepsTheFirstUndoable)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    writeFile(at("c.txt"), "c");
    select({ "a.txt", "b.txt", "c.txt" });
    // Removed behind the pane's back: its listing and selection still hold b.txt, so the failure
    // comes up only when the Trash reaches it.
    QFile::remove(at("b.txt")); // vanished after it was listed
    runAndWait(FileAction::trash);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.last().isEmpty());
    // The batch stops at the first failure: a.txt is gone, b.txt failed and c.txt was never tried.
    EXPECT_EQ(names(work()), QStringList({ "c.txt" }));
    EXPECT_EQ(trashFiles(), QStringList({ "a.txt" }));
    EXPECT_EQ(trashInfos(), QStringList({ "a.txt.trashinfo" }));
    EXPECT_TRUE(selection.isEmpty());
    // The part that succeeded is recorded even though the operation as a whole failed.
    ASSERT_EQ(undo.size(), 1);

    // Undo puts it back and leaves no Trash record behind.
    runAndWait(FileAction::undo);
    EXPECT_EQ(messages.last(), "Desfeito: a.txt");
    EXPECT_EQ(names(work()), QStringList({ "a.txt", "c.txt" }));
    EXPECT_EQ(readFile(at("a.txt")), "a");
    EXPECT_TRUE(trashFiles().isEmpty());
    EXPECT_TRUE(trashInfos().isEmpty());
}

TEST_F(FileWorkTest, UndoOfATrashNeverReplacesWhatTookItsPlace)
{
    writeFile(at("a.txt"), "velho");
    select({ "a.txt" });
    runAndWait(FileAction::trash);
    // A new file takes the old path before the undo. Restoring would have to overwrite it, so the
    // trashed one must stay in the Trash.
    writeFile(at("a.txt"), "novo");
    runAndWait(FileAction::undo);
    EXPECT_EQ(readFile(at("a.txt")), "novo");
    EXPECT_EQ(trashFiles(), QStringList({ "a.txt" }));
    // Trashing reports through the offer hook, so this single message comes from the undo that
    // could not be done.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(FileWorkTest, OnlyTheNewestFiftyOperationsCanBeUndone)
{
    for (int i = 0; i < 51; ++i) {
        const QString path = at(QStringLiteral("f%1").arg(i));
        writeFile(path, "x");
        // A step with no earlier path stands for something created at the given one, and undoing
        // it takes the item away. The entries are pushed directly, without running 51 operations.
        undo.push({ UndoStep { std::nullopt, path } });
    }
    EXPECT_EQ(undo.size(), 50);
    for (int i = 0; i < 50; ++i)
        runAndWait(FileAction::undo);
    EXPECT_TRUE(undo.isEmpty());
    // The 51st push drops the oldest entry. Fifty undos then remove f50 down to f1, and f0 stays
    // because nothing remembers it.
    EXPECT_EQ(names(work()), QStringList({ "f0" }));

    // With the history empty, undo does nothing and shows nothing.
    messages.clear();
    ops->run(FileAction::undo);
    expectNothingStarted();
    EXPECT_TRUE(messages.isEmpty());
}

// The "Desfazer" of a Trash's message undoes that Trash only while nothing came after it.
TEST_F(FileWorkTest, TheUndoOfATrashMessageUndoesThatTrashOnly)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    select({ "a.txt" });
    runAndWait(FileAction::trash);
    select({ "b.txt" });
    runAndWait(FileAction::trash);
    ASSERT_EQ(offers.size(), 2);
    EXPECT_EQ(offers.at(0).first, QStringLiteral("“a.txt” movido para a Lixeira / Desfazer"));
    EXPECT_TRUE(names(work()).isEmpty());

    messages.clear();
    // The offer belongs to the trashing of a.txt, but b.txt was trashed after it. It must refuse,
    // not undo b.txt in its place, so both entries remain.
    offers.at(0).second(); // no longer the newest
    ASSERT_TRUE(pellara::test::waitUntil([&] { return operations.idle() && !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList { "Nada a desfazer: essa ação já foi desfeita ou outra veio depois." });
    EXPECT_TRUE(names(work()).isEmpty());
    EXPECT_EQ(undo.size(), 2);

    offers.at(1).second();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return operations.idle() && names(work()) == QStringList { "b.txt" }; }));
    EXPECT_EQ(undo.size(), 1);
    offers.at(1).second(); // already undone
    // Three messages since the list was cleared: the first refusal, the undo of b.txt and this
    // second refusal.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return operations.idle() && messages.size() == 3; }));
    EXPECT_EQ(messages.last(), QStringLiteral("Nada a desfazer: essa ação já foi desfeita ou outra veio depois."));
    EXPECT_EQ(undo.size(), 1);
}

TEST_F(FileWorkTest, DropMovesEveryDraggedItem)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    writeFile(at("c.txt"), "c");
    QDir(work()).mkdir("alvo");
    select({ "a.txt", "b.txt", "c.txt" });
    // The listing puts folders before files, so the first entry is the drop target; the check
    // below guards that assumption.
    const FileEntry target = entries(work()).first();
    ASSERT_EQ(target.name, "alvo");
    // b.txt is part of the selection, so dragging it takes all three chosen files along.
    const QStringList payload
        = FileWork::dragPaths(ops->chosenPaths(), selection.containsPath(at("b.txt")), at("b.txt"));
    EXPECT_EQ(payload.size(), 3);

    // A drop is not a FileAction and cannot use runAndWait, so the test watches for the end
    // itself.
    QSignalSpy done(ops.get(), &FileWork::worked);
    ops->drop(payload, target);
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    EXPECT_EQ(names(at("alvo")), QStringList({ "a.txt", "b.txt", "c.txt" }));
    EXPECT_EQ(names(work()), QStringList({ "alvo" }));
    EXPECT_TRUE(selection.isEmpty());

    // An unselected item drags alone.
    EXPECT_EQ(FileWork::dragPaths(payload, false, at("z")), QStringList({ at("z") }));
}

TEST_F(FileWorkTest, DropsThatCannotWork)
{
    writeFile(at("p/sub/f.txt"), "x");
    const QList<FileEntry> top = entries(work());
    const QList<FileEntry> inner = entries(at("p"));
    // Onto itself: ignored outright.
    ops->drop({ at("p") }, top.first());
    expectNothingStarted();
    // Into its own subfolder: refused with the message.
    QSignalSpy done(ops.get(), &FileWork::worked);
    // Here the target is "sub" inside "p". This one does enter the queue and ends with the
    // refusal.
    ops->drop({ at("p") }, inner.first());
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    EXPECT_EQ(messages, QStringList({ "Uma pasta não pode ir para dentro dela mesma" }));
    EXPECT_EQ(names(at("p/sub")), QStringList({ "f.txt" }));
}

TEST_F(FileWorkTest, BusyPaneIgnoresActionsAndDrops)
{
    writeFile(at("a.txt"), "a");
    QDir(work()).mkdir("alvo");
    select({ "a.txt" });
    QPromise<QStringList> hold;
    hold.start();
    // The operation waits on a promise that the test holds, which keeps the pane busy until hold
    // is finished, with no dependence on the speed of the disk.
    ops->_work(operations.run(
        [&](FileOperations::Id) -> QCoro::Task<QStringList> { co_return co_await settled(hold.future()); }));
    EXPECT_TRUE(ops->busy());
    ops->run(FileAction::copy);
    ops->drop({ at("a.txt") }, entries(work()).first());
    // The copy was ignored and not put off: it does not run later when the pane becomes free.
    EXPECT_FALSE(clipboard.hasPaths());
    QSignalSpy done(ops.get(), &FileWork::worked);
    hold.addResult(QStringList { at("a.txt") });
    hold.finish();
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    EXPECT_FALSE(ops->busy());
    EXPECT_EQ(names(work()), QStringList({ "a.txt", "alvo" }));
}

TEST_F(FileWorkTest, ContextMenuSelectsAndDescribesTheChoice)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    QDir(work()).mkdir("pasta");
    const QList<FileEntry> all = entries(work()); // pasta, a.txt, b.txt
    select({ "a.txt", "b.txt" });
    ops->menu({}, all.at(1)); // selected item: the selection stays
    ops->menu({}, all.at(0)); // unselected folder: it alone
    // A menu opened on something outside the selection replaces it, so an action picked there
    // applies to what was clicked.
    EXPECT_EQ(selection.paths(), QStringList({ at("pasta") }));
    ops->menu({}, std::nullopt); // background: cleared
    EXPECT_TRUE(selection.isEmpty());
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0].chosen, 2);
    EXPECT_FALSE(menus[0].folderContext);
    EXPECT_EQ(menus[1].chosen, 1);
    // True for a folder that was clicked and, further down, for the empty background; false for
    // files.
    EXPECT_TRUE(menus[1].folderContext);
    EXPECT_EQ(menus[2].chosen, 0);
    EXPECT_TRUE(menus[2].folderContext);
    // The focus is taken inside each call, before the menu's answer arrives on a later turn.
    EXPECT_EQ(focus, 3);

    // The picked action runs.
    menuPick = FileAction::selectAll;
    ops->menu({}, std::nullopt);
    EXPECT_TRUE(pellara::test::waitUntil([&] { return selection.paths().size() == 3; }, 10000));
}

TEST_F(FileWorkTest, PreviewHandsOverSiblingsOrExactlyTheChosen)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    writeFile(at("c.txt"), "c");
    QDir(work()).mkdir("d");
    visible = entries(work()); // d, a, b, c
    struct Case {
        QStringList chosen;
        QStringList paths;
        qsizetype index;
    };
    // One file brings the other files of the folder along, without the folder d, and an index to
    // start at: b.txt is 1 among a, b and c. Several chosen items, or a single folder, are passed
    // on as they are.
    const QList<Case> cases = {
        { { "b.txt" }, { "a.txt", "b.txt", "c.txt" }, 1 },
        { { "a.txt", "c.txt" }, { "a.txt", "c.txt" }, 0 },
        { { "d" }, { "d" }, 0 },
    };
    for (const Case& c : cases) {
        QStringList chosen;
        for (const QString& n : c.chosen)
            chosen.append(at(n));
        selection.set(chosen);
        QStringList expected;
        for (const QString& n : c.paths)
            expected.append(at(n));
        previewPaths.clear();
        // No real index is negative, so a preview that never opens cannot pass with the index of
        // the case before.
        previewIndex = -1;
        ops->run(FileAction::preview);
        EXPECT_EQ(previewPaths, expected);
        EXPECT_EQ(previewIndex, c.index);
    }
}

// The operation belongs to the queue, not to the pane that asked for it: the pane goes away
// in the middle and every item still reaches the Trash, as one undo entry.
TEST_F(FileWorkTest, ATrashGoesOnWhenThePaneThatStartedItIsGone)
{
    const QStringList files = { "a.txt", "b.txt", "c.txt", "d.txt" };
    for (const QString& f : files)
        writeFile(at(f), f.toUtf8());
    select(files);
    ops->run(FileAction::trash);
    ASSERT_TRUE(ops->busy());
    ops.reset();
    // The FileWork that would send the worked signal no longer exists, so the queue itself is
    // watched.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return operations.idle(); }));
    EXPECT_TRUE(names(work()).isEmpty());
    EXPECT_EQ(trashFiles(), files);
    ASSERT_EQ(undo.size(), 1);
    // Four files make four steps inside a single entry, so one undo would bring them all back.
    EXPECT_EQ(undo.entries().last().size(), 4);
    EXPECT_TRUE(messages.isEmpty());
}

// A queue destroyed while an operation runs stops it after the step under way, and that
// step, done on disk, is still in the undo history.
TEST_F(FileWorkTest, EachStepIsRecordedWhenItIsDone)
{
    const QStringList files = { "a.txt", "b.txt", "c.txt" };
    for (const QString& f : files)
        writeFile(at(f), f.toUtf8());
    pellara::test::GatedFiles gate;
    gate.holdAfter(1);
    auto queue = std::make_unique<FileOperations>(clipboard, undo);
    queue->trash({ at("a.txt"), at("b.txt"), at("c.txt") });
    ASSERT_TRUE(pellara::test::waitUntil([&] { return gate.waiting() == 1; })); // a.txt done, b.txt asked for
    // The entry is there while the operation is still running and grows with each finished step.
    ASSERT_EQ(undo.size(), 1);
    EXPECT_EQ(undo.entries().last().size(), 1);
    // Destroyed while the step for b.txt is held. The undo stack belongs to the fixture and
    // outlives the queue, so that step can still be recorded.
    queue.reset();
    gate.release();
    // The destroyed queue can send no signal, so the growing history is what shows that b.txt was
    // done.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return undo.entries().last().size() == 2; }));
    // Recorded and stopped in one go: c.txt is never asked for.
    EXPECT_EQ(trashFiles(), QStringList({ "a.txt", "b.txt" }));
    EXPECT_EQ(names(work()), QStringList({ "c.txt" }));
    EXPECT_EQ(gate.waiting(), 0);
    EXPECT_EQ(undo.entries().last().at(1).before, at("b.txt"));
    EXPECT_TRUE(undo.entries().last().at(1).trashed);
}

// Operations run one after the other in the order asked, and none ends inside the call that
// queued it, so its caller always knows its id first.
TEST_F(FileWorkTest, OperationsRunInOrderAndNeverEndInsideTheRequest)
{
    writeFile(at("a.txt"), "a");
    QList<FileOperations::Id> ended;
    QObject::connect(
        &operations, &FileOperations::finished, [&](FileOperations::Id id, const QStringList&) { ended.append(id); });
    const FileOperations::Id same = operations.rename(at("a.txt"), "a.txt"); // needs no step at all
    // Queued while a.txt still has its old name; it works because the operation before it leaves
    // that name alone.
    const FileOperations::Id renamed = operations.rename(at("a.txt"), "b.txt");
    const FileOperations::Id created = operations.create(work(), "c", true);
    // Even the rename that has nothing to do must not report its end yet, or its caller would hear
    // of an id it had not received.
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(operations.isPending(same));
    ASSERT_TRUE(pellara::test::waitUntil([&] { return ended.size() == 3; }));
    EXPECT_EQ(ended, QList<FileOperations::Id>({ same, renamed, created }));
    EXPECT_EQ(names(work()), QStringList({ "b.txt", "c" }));
    // The newest first: the folder, then the rename.
    ASSERT_EQ(undo.size(), 2);
    // The rename to the same name added no entry, so three operations leave two. The created
    // folder is recorded with no earlier path.
    EXPECT_EQ(undo.entries().last(), QList<UndoStep>({ UndoStep { std::nullopt, at("c") } }));
    EXPECT_TRUE(operations.idle());
}

// A pane reset to another folder is free again at once, and the operation it started
// ends without selecting anything there.
TEST_F(FileWorkTest, AResetPaneNoLongerWaitsForWhatItStarted)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("outra/.keep"), "");
    select({ "a.txt" });
    ops->run(FileAction::trash);
    ASSERT_TRUE(ops->busy());
    folder = at("outra");
    ops->reset();
    // The trash may still be running, but the pane no longer counts it as its own.
    EXPECT_FALSE(ops->busy());
    QSignalSpy worked(ops.get(), &FileWork::worked);
    QSignalSpy ended(&operations, &FileOperations::finished);
    // Taken after the reset, so that the check below counts only the refresh caused by the end of
    // the operation.
    const int refreshed = refreshes;
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(trashFiles(), QStringList({ "a.txt" }));
    EXPECT_EQ(refreshes, refreshed + 1); // the disk changed: the folder shown is read again
    // The operation does end, but the worked signal stays silent, because the pane gave up its
    // claim to that work.
    EXPECT_EQ(worked.count(), 0);
    EXPECT_EQ(selection.paths(), QStringList({ at("a.txt") })); // untouched
}

} // namespace
