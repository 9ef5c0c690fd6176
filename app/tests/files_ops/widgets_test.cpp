/*
 * Checks the file context menu, the name dialog, the drag payload and the message bar one at a
 * time, without a files pane around them. Most tests walk a table of cases and build a fresh
 * widget for each, so no state passes from one case to the next. The menu and the dialog are
 * tested twice: built directly, to read their contents, and through showFileMenu and askName,
 * whose answers arrive in a future. Those answers need the event loop to turn, so the tests poll
 * with waitUntil instead of reading them straight away. Labels are compared as exact text,
 * shortcut included.
 */
#include "files/file_action.h"
#include "files/widgets/file_menu.h"
#include "files/widgets/file_name_dialog.h"
#include "ui/draggable_entry.h"
#include "ui/message_bar.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Flattens a menu into strings so that one comparison covers labels, shortcuts, order and
// separators. A separator becomes "---", and the tab between label and shortcut is kept.
QStringList entriesOf(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out.append(a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

// The number chosen decides the set of entries: 0 gives the background menu, 1 the full item menu,
// and 3 drops "Abrir", "Abrir no terminal" and "Renomear", which act on a single item here.
// "Colar" is listed in the two cases where both flags are true. The item menus end their own group
// with a separator even when nothing follows it.
TEST(FileMenu, EntriesForEachChoice)
{
    struct Case {
        const char* what;
        bool folderContext;
        bool clipboard;
        int chosen;
        QStringList entries;
    };
    const QList<Case> cases = {
        { "background", true, false, 0,
            { "Abrir no terminal", "Copiar caminho\tCtrl+Shift+C", "Nova pasta\tCtrl+Shift+N", "Novo arquivo",
                "Selecionar tudo\tCtrl+A" } },
        { "background, clipboard full", true, true, 0,
            { "Abrir no terminal", "Copiar caminho\tCtrl+Shift+C", "Nova pasta\tCtrl+Shift+N", "Novo arquivo",
                "Colar\tCtrl+V", "Selecionar tudo\tCtrl+A" } },
        { "one file", false, false, 1,
            { "Abrir\tEnter", "Abrir no terminal", "Pré-visualizar\tEspaço", "Renomear\tF2", "Copiar\tCtrl+C",
                "Copiar caminho\tCtrl+Shift+C", "Recortar\tCtrl+X", "Mover para a Lixeira\tDelete",
                "Excluir permanentemente\tShift+Delete", "---" } },
        { "one folder, clipboard full", true, true, 1,
            { "Abrir\tEnter", "Abrir no terminal", "Pré-visualizar\tEspaço", "Renomear\tF2", "Copiar\tCtrl+C",
                "Copiar caminho\tCtrl+Shift+C", "Recortar\tCtrl+X", "Mover para a Lixeira\tDelete",
                "Excluir permanentemente\tShift+Delete", "---", "Colar\tCtrl+V" } },
        { "three items", false, false, 3,
            { "Pré-visualizar\tEspaço", "Copiar\tCtrl+C", "Copiar caminho\tCtrl+Shift+C", "Recortar\tCtrl+X",
                "Mover para a Lixeira\tDelete", "Excluir permanentemente\tShift+Delete", "---" } },
    };
    for (const Case& c : cases) {
        QMenu menu;
        fillFileMenu(menu, c.folderContext, c.clipboard, c.chosen);
        EXPECT_EQ(entriesOf(menu), c.entries) << c.what;
        // Entries that do not apply are left out, not greyed, so whatever is in the menu must be
        // enabled.
        for (const QAction* a : menu.actions())
            EXPECT_TRUE(a->isEnabled()) << c.what;
    }
}

TEST(FileMenu, EachEntryCarriesItsAction)
{
    QMenu menu;
    fillFileMenu(menu, true, true, 1);
    QMap<QString, FileAction> byLabel;
    // The key is the text before the tab, so "Renomear\tF2" is stored as "Renomear". The action
    // travels as an int in the QAction's data, which is how a pick is turned back into a
    // FileAction. Separators are skipped as they have no label to look up.
    for (const QAction* a : menu.actions())
        if (!a->isSeparator())
            byLabel.insert(a->text().section(u'\t', 0, 0), FileAction(a->data().toInt()));
    EXPECT_EQ(byLabel.value("Abrir"), FileAction::open);
    EXPECT_EQ(byLabel.value("Abrir no terminal"), FileAction::openTerminal);
    EXPECT_EQ(byLabel.value("Copiar caminho"), FileAction::copyPath);
    EXPECT_EQ(byLabel.value("Renomear"), FileAction::rename);
    EXPECT_EQ(byLabel.value("Mover para a Lixeira"), FileAction::trash);
    EXPECT_EQ(byLabel.value("Excluir permanentemente"), FileAction::deletePermanently);
    EXPECT_EQ(byLabel.value("Colar"), FileAction::paste);
    EXPECT_FALSE(byLabel.contains("Enviar por AirDrop")); // AirDrop exists only on macOS
}

// Preselecting the stem lets the user type a new name and keep the extension. Only the last dot
// splits, so "relatório.final.pdf" selects "relatório.final". A leading dot starts no extension,
// so ".env" is selected whole, and a folder's name is too: "fotos.2024" has no extension to
// protect.
TEST(NameDialog, SelectsTheStem)
{
    struct Case {
        QString name;
        bool folder;
        QString selected;
    };
    const QList<Case> cases = {
        { "relatório.final.pdf", false, "relatório.final" },
        { "Novo arquivo.txt", false, "Novo arquivo" },
        { ".env", false, ".env" },
        { "Makefile", false, "Makefile" },
        { "fotos.2024", true, "fotos.2024" },
    };
    for (const Case& c : cases) {
        FileNameDialog dialog(nullptr, "Renomear", c.name, c.folder, "Renomear");
        dialog.show();
        EXPECT_EQ(dialog.field()->text(), c.name);
        EXPECT_EQ(dialog.field()->selectedText(), c.selected) << c.name.toStdString();
        EXPECT_EQ(dialog.field()->width(), 340);
        EXPECT_EQ(dialog.windowTitle(), "Renomear");
        EXPECT_EQ(dialog.submitButton()->text(), "Renomear");
        EXPECT_EQ(dialog.cancelButton()->text(), "Cancelar");
    }
}

// A name of spaces alone counts as empty, "." and ".." are reserved, and a slash or colon anywhere
// is refused. Each refusal shows its own message and leaves the dialog up for another try.
TEST(NameDialog, RefusedNamesKeepItOpen)
{
    struct Case {
        QString typed;
        QString message;
    };
    const QList<Case> cases = {
        { "   ", "Digite um nome." },
        { ".", "Esse nome é reservado." },
        { "..", "Esse nome é reservado." },
        { "a/b", "O nome não pode ter \"/\" nem \":\"." },
        { "a:b", "O nome não pode ter \"/\" nem \":\"." },
    };
    for (const Case& c : cases) {
        FileNameDialog dialog(nullptr, "Criar", "Nova pasta", true, "Nova pasta");
        dialog.show();
        dialog.field()->setText(c.typed);
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        EXPECT_EQ(dialog.errorText(), c.message) << c.typed.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        // Rejected is also the result a dialog has before it is answered, so this only shows that
        // the name was not accepted. The visibility check above is what tells a refusal from a
        // cancel.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// Outer spaces are legal in a file name, so "  Projetos " comes back untouched, though a name of
// nothing but spaces is refused.
TEST(NameDialog, SubmitsTheNameAsTyped)
{
    FileNameDialog dialog(nullptr, "Criar", "Nova pasta", true, "Nova pasta");
    dialog.show();
    dialog.field()->setText("  Projetos ");
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name(), "  Projetos ");
    EXPECT_TRUE(dialog.errorText().isEmpty());

    FileNameDialog cancelled(nullptr, "Criar", "x", false, "Novo arquivo");
    cancelled.show();
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // Needed beside the result check, because Rejected is also the value before any click.
    EXPECT_FALSE(cancelled.isVisible());
}

// The dialog needs a parent window for this: the click lands on that window, near its corner, and
// the dialog must take it as a cancel.
TEST(NameDialog, AClickOutsideCancels)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    FileNameDialog dialog(&window, "Criar", "x", false, "Novo arquivo");
    dialog.show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// askName returns at once with the dialog open; its answer comes through the future, and
// the dialog goes away once it has answered.
TEST(NameDialog, AnswersThroughItsFutureWithoutWaiting)
{
    struct Case {
        const char* what;
        std::function<void(QWidget& window, NameDialog& dialog)> act;
        std::optional<QString> answer;
    };
    const QList<Case> cases = {
        { "typed and submitted",
            [](QWidget&, NameDialog& d) {
                d.field()->setText("Projetos");
                QTest::keyClick(d.field(), Qt::Key_Return);
            },
            QString("Projetos") },
        { "cancelled", [](QWidget&, NameDialog& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); },
            std::nullopt },
        { "a click outside", [](QWidget& w, NameDialog&) { QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(5, 5)); },
            std::nullopt },
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QFuture<std::optional<QString>> answer = askName(&window, "Criar", "Nova pasta", true, "Nova pasta");
        // Still unfinished right after the call, which shows that asking did not block until an
        // answer came.
        EXPECT_FALSE(answer.isFinished()) << c.what;
        QPointer<NameDialog> dialog = window.findChild<NameDialog*>();
        ASSERT_TRUE(dialog && dialog->isVisible()) << c.what;
        c.act(window, *dialog);
        ASSERT_TRUE(pellara::test::waitUntil([&] { return answer.isFinished(); })) << c.what;
        EXPECT_EQ(answer.result(), c.answer) << c.what;
        EXPECT_TRUE(pellara::test::waitUntil([&] { return dialog.isNull(); })) << c.what;
    }

    // The window goes while the dialog is open: the future ends, unanswered.
    auto window = std::make_unique<QWidget>();
    window->show();
    QFuture<std::optional<QString>> orphan = askName(window.get(), "Criar", "x", false, "Novo arquivo");
    window.reset();
    // Checked without waiting: the future has to be finished by the time the window's destructor
    // returns, or code waiting on it could hang.
    EXPECT_TRUE(orphan.isFinished());
    // A cancel delivers one result, an empty optional. Here there is no result at all, so the
    // count is read, as calling result() would have nothing to return.
    EXPECT_EQ(orphan.resultCount(), 0);
}

// The context menu pops up and returns at once; the pick, or none, comes through the future.
TEST(FileMenu, PopsUpAndAnswersThroughItsFuture)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QFuture<std::optional<FileAction>> picked
        = showFileMenu(&window, window.mapToGlobal(QPoint(40, 40)), false, false, 1);
    EXPECT_FALSE(picked.isFinished());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The entry is found by its action, not its label, so a change of wording does not break this
    // test. The isValid check matters because a separator's empty data would convert to 0 and
    // could pass for a real action.
    QAction* rename = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().isValid() && FileAction(a->data().toInt()) == FileAction::rename)
            rename = a;
    ASSERT_NE(rename, nullptr);
    // The click goes to the middle of the entry's rectangle, so the pick runs through the menu's
    // own mouse handling.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rename).center());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), FileAction::rename);

    QFuture<std::optional<FileAction>> dismissed
        = showFileMenu(&window, window.mapToGlobal(QPoint(40, 40)), true, false, 0);
    // A QPointer turns null when its object is deleted, which lets the last check see that the
    // menu is gone after answering.
    QPointer<QMenu> second = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(second);
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return dismissed.isFinished(); }));
    // Dismissing the menu still delivers a result, an empty optional, so a caller gets an answer
    // either way.
    EXPECT_EQ(dismissed.result(), std::nullopt);
    EXPECT_TRUE(pellara::test::waitUntil([&] { return second.isNull(); }));
}

// One path is labelled with its file name, several with their count, so three paths read "3
// itens". The paths must come back from the payload in the same order.
TEST(DragPayload, LabelAndRoundTrip)
{
    struct Case {
        QStringList paths;
        QString label;
    };
    const QList<Case> cases = {
        { { "/home/ana/foto.jpg" }, "foto.jpg" },
        { { "/a", "/b", "/c" }, "3 itens" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DraggableEntry::dragLabel(c.paths), c.label);
        // payloadData hands its object to the caller, so the unique_ptr frees it after each case.
        std::unique_ptr<QMimeData> data(DraggableEntry::payloadData(c.paths));
        EXPECT_EQ(DraggableEntry::pathsOf(data.get()), c.paths);
        EXPECT_FALSE(DraggableEntry::dragPixmap(c.paths).isNull());
    }
    // Text that merely looks like a path is not a drag of files: pathsOf answers with no value,
    // not with an empty list.
    QMimeData text;
    text.setText("/etc/passwd");
    EXPECT_EQ(DraggableEntry::pathsOf(&text), std::nullopt);
}

// A single bad item refuses the whole payload: "/w/p" cannot go into itself, even alongside
// "/w/a.txt", which alone would be fine. A file accepts nothing, whatever is dragged.
TEST(DragPayload, FoldersAcceptWhatDoesNotHoldThem)
{
    const FileEntry folder { "p", "/w/p", true, 0, {} };
    const FileEntry file { "a.txt", "/w/a.txt", false, 0, {} };
    EXPECT_TRUE(DraggableEntry::accepts({ "/w/a.txt", "/w/b" }, folder));
    EXPECT_FALSE(DraggableEntry::accepts({ "/w/a.txt", "/w/p" }, folder));
    EXPECT_FALSE(DraggableEntry::accepts({ "/w/b" }, file));
}

TEST(MessageBarTest, EachMessageReplacesTheLastAndGoesAway)
{
    QWidget window;
    window.resize(800, 500);
    MessageBar bar;
    MessageBarView view(&window, bar);
    window.show();
    EXPECT_TRUE(view.text().isEmpty());
    bar.show("1 item para copiar.");
    EXPECT_EQ(view.text(), "1 item para copiar.");
    bar.show("Desfeito: a.txt", 200);
    EXPECT_EQ(view.text(), "Desfeito: a.txt");
    EXPECT_EQ(view.geometry().bottom() < window.height(), true);
    // With the bottom check above, this places the bar in the lower half of the window: in a
    // height of 500, its top is below 250 and its bottom is inside the edge.
    EXPECT_GT(view.geometry().top(), window.height() / 2);
    // Made after both show() calls, so it records only the change when the 200 ms run out. The
    // event loop has not run since the second show(), so that timer cannot have fired yet.
    QSignalSpy changed(&bar, &MessageBar::changed);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(bar.text().isEmpty());
    EXPECT_TRUE(view.text().isEmpty());
}

} // namespace
