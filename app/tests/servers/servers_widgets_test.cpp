// The servers and space pages against the real sshd: cards and their states, the terminal
// commands they hand over, the server dialog, pasting into a server's files, and the space
// cards and browser.
#include "accessibility.h"
#include "engine_client/engine_client.h"
#include "engine_fixture.h"
#include "files/file_clipboard.h"
#include "platform/ssh.h"
#include "qstring_print.h"
#include "remote/server_store.h"
#include "servers/widgets/server_dialog.h"
#include "servers/widgets/server_files.h"
#include "servers/widgets/servers_page.h"
#include "space/widgets/space_browser.h"
#include "space/widgets/space_page.h"
#include "sshd_fixture.h"
#include "test_support.h"
#include "ui/card_controls.h"
#include "ui/message_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;
using namespace pellara::test;
using pellara::test::unnamedControls;

namespace {

using Typed = QList<std::pair<QString, QString>>;

// Returns the first visible T found at any depth below parent, or null. The visibility check
// matters because a dismissed dialog can still be a child of the page; the tests that open a
// dialog twice would otherwise risk picking up the old one.
template <typename T> T* openDialog(QWidget& parent)
{
    for (T* d : parent.findChildren<T*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Matches a button by exact accessible name or exact text, so icon buttons and labelled ones are
// found alike. Hidden buttons are skipped. Callers click the result without a check, so a wrong
// name crashes the test instead of failing an expectation.
QPushButton* buttonIn(QWidget* root, const QString& name)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if ((b->accessibleName() == name || b->text() == name) && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

// Gives each test its own folder and server list path on top of the sshd set-up, and clears the
// process-wide objects that would carry state from one test into the next.
class ServersWidgets : public SshdFixture {
protected:
    void SetUp() override
    {
        SshdFixture::SetUp();
        // The counter is static, so it keeps rising across the tests of one run: widgets-1, then
        // widgets-2. A list saved by one test is therefore not loaded by the next.
        data = makeFolder(QString("widgets-%1").arg(++counter));
        store = data + "/servers.json";
        MessageBar::instance().hide();
        // An empty file clipboard is the starting point the paste test relies on for its first
        // click.
        FileClipboard::instance().set({}, false);
    }
    QString data, store;
    static inline int counter = 0;
};

TEST_F(ServersWidgets, CardsShowAddressStatusAndHandOverTerminalCommands)
{
    Server good = server();
    // Port 22 and an empty key are the two special cases here: the address is shown without a
    // port, and the card has no button for installing a key.
    Server plain { "sem chave", "127.0.0.1", "deploy", 22, "" };
    Server closed = server();
    closed.name = "fechada";
    // Same host and key as the good server, but a port on which nothing is expected to listen, so
    // the connection itself fails.
    closed.port = freePort();
    // Saved before the state is built on the same path, so that the page starts with these three
    // cards.
    ServerStore(store).save({ good, plain, closed });
    ServersState state(store, data + "/Downloads");
    Typed typed;
    // The callback records title and command instead of starting a terminal, so the exact text
    // handed over can be compared below.
    ServersPage page(state, [&](const QString& n, const QString& c) { typed.append({ n, c }); });
    page.resize(1000, 600);
    page.show();

    EXPECT_EQ(page.headerText()->text(), "A conexão é por SSH, com as suas chaves. O Explorer não guarda senha.");
    ASSERT_TRUE(page.card("teste") && page.card("sem chave") && page.card("fechada"));
    // Read before the test waits for anything, so the status check has not reported yet and the
    // dot is still neutral.
    EXPECT_EQ(page.card("teste")->dotTone(), "neutral");
    EXPECT_EQ(
        page.card("teste")->addressText(), state.servers()[0].server.user + "@127.0.0.1:" + QString::number(port()));
    EXPECT_EQ(page.card("sem chave")->addressText(), "deploy@127.0.0.1");
    // The checks run in the background. "sem chave" is left out of the wait because its result
    // depends on what listens on port 22 of the computer running the tests.
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return page.card("teste")->dotTone() != "neutral" && page.card("fechada")->dotTone() != "neutral"; },
        30000));
    EXPECT_EQ(page.card("teste")->dotTone(), "good");
    EXPECT_EQ(page.card("teste")->failureText(), "");
    EXPECT_EQ(page.card("fechada")->dotTone(), "bad");
    EXPECT_EQ(page.card("fechada")->failureText(),
        "Não consegui chegar ao servidor. Confira o endereço, a porta e se ele está no ar.");
    EXPECT_EQ(unnamedControls(&page), QStringList());

    const QString install = "Instalar chave no servidor (pede a senha dele no terminal)";
    EXPECT_FALSE(page.card("sem chave")->button(install));
    ASSERT_TRUE(page.card("teste")->button(install));
    page.card("teste")->button("Terminal")->click();
    page.card("teste")->button(install)->click();
    // The list keeps the order of the clicks. Both commands are built from the same target; the
    // title tells them apart, as the install one puts "Instalar chave · " before the server name.
    EXPECT_EQ(typed,
        Typed({ { "teste", Ssh::loginCommand(good.target()) },
            { "Instalar chave · teste", Ssh::installKeyCommand(good.target()) } }));

    page.card("teste")->button("Arquivos")->click();
    ASSERT_TRUE(page.filesView());
    EXPECT_TRUE(page.filesView()->isVisible());
    // While the login folder is listed the first time, the terminal opens there too.
    buttonIn(page.filesView(), "Terminal nesta pasta")->click();
    EXPECT_EQ(typed.last(), std::make_pair(QString("teste"), Ssh::loginCommand(good.target())));
    buttonIn(page.filesView(), "Voltar para a lista de servidores")->click();
    // Going back must also clear the selection in the state, not just swap the visible widget.
    EXPECT_FALSE(state.selected());
    EXPECT_TRUE(page.card("teste")->isVisible());
}

TEST_F(ServersWidgets, RemovingAsksFirstAndAnEmptyListSaysSo)
{
    ServerStore(store).save({ server() });
    ServersState state(store, data + "/Downloads");
    ServersPage page(state, {});
    page.show();
    page.card("teste")->button("Tirar da lista")->click();
    // The click returns with the dialog still open, which is what lets the test look at it. A
    // dialog that ran its own blocking loop would hang here.
    QDialog* ask = openDialog<QDialog>(page);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->windowTitle(), "Tirar teste da lista?");
    ask->reject();
    // A new store reads the file again, so this checks what is on disk and not what the state
    // holds in memory.
    EXPECT_EQ(ServerStore(store).load().size(), 1);

    page.card("teste")->button("Tirar da lista")->click();
    ask = openDialog<QDialog>(page);
    ASSERT_TRUE(ask);
    buttonIn(ask, "Tirar")->click();
    EXPECT_TRUE(ServerStore(store).load().isEmpty());
    EXPECT_FALSE(page.card("teste"));
    EXPECT_EQ(page.headerText()->text(), "Nenhum servidor cadastrado ainda.");
    EXPECT_TRUE(QFile::exists(server().key)); // the key files stay
}

// Two saved servers of one name (a hand-edited file): two cards, each with its own status,
// edited and removed on its own.
TEST_F(ServersWidgets, TwoServersOfOneNameHaveACardEach)
{
    Server reachable = server();
    reachable.name = "dup";
    // Only the name is shared. The host is written as localhost so that the two cards can be told
    // apart by address.
    const Server closed { "dup", "localhost", "deploy", freePort(), "" };
    ServerStore(store).save({ reachable, closed });
    ServersState state(store, data + "/Downloads");
    ServersPage page(state, {});
    page.show();
    ASSERT_EQ(page.cards().size(), 2);
    // Cards are taken by position, since a lookup by name is ambiguous here. These pointers are
    // used only up to the save below; afterwards the cards are read again from the page.
    ServerCard* first = page.cards()[0];
    ServerCard* second = page.cards()[1];
    EXPECT_EQ(first->addressText(), reachable.user + "@127.0.0.1:" + QString::number(port()));
    EXPECT_EQ(second->addressText(), "deploy@localhost:" + QString::number(closed.port));
    ASSERT_TRUE(pellara::test::waitUntil(
        [&] { return first->dotTone() != "neutral" && second->dotTone() != "neutral"; }, 30000));
    EXPECT_EQ(first->dotTone(), "good");
    EXPECT_EQ(second->dotTone(), "bad");

    second->button("Editar")->click();
    ServerDialog* dialog = openDialog<ServerDialog>(page);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->hostField()->text(), "localhost");
    // Only the user changes, so the comparison after saving also shows that name, host, port and
    // key pass through the dialog unaltered.
    Server edited = closed;
    edited.user = "ops";
    dialog->userField()->setText(edited.user);
    dialog->saveButton()->click();
    // The edit has to land on the second entry and keep the order. A search by name would have
    // replaced the first "dup".
    EXPECT_EQ(ServerStore(store).load(), (QList<Server> { reachable, edited }));
    ASSERT_EQ(page.cards().size(), 2);
    // There is no wait after the save, so a "good" here must have been carried over from the
    // earlier check.
    EXPECT_EQ(page.cards()[0]->dotTone(), "good"); // not tested again
    EXPECT_EQ(page.cards()[1]->addressText(), "ops@localhost:" + QString::number(closed.port));

    page.cards()[0]->button("Tirar da lista")->click();
    QDialog* ask = openDialog<QDialog>(page);
    ASSERT_TRUE(ask);
    buttonIn(ask, "Tirar")->click();
    EXPECT_EQ(ServerStore(store).load(), QList<Server> { edited });
    ASSERT_EQ(page.cards().size(), 1);
    EXPECT_EQ(page.cards()[0]->addressText(), "ops@localhost:" + QString::number(closed.port));
}

TEST_F(ServersWidgets, TheDialogValidatesExpandsTheKeyAndGeneratesOne)
{
    QWidget parent;
    // Stays empty until the dialog calls back, which makes it the sign of whether a save was
    // accepted.
    std::optional<Server> saved;
    ServerDialog* dialog = askServer(&parent, std::nullopt, [&](const Server& s) { saved = s; });
    EXPECT_EQ(dialog->windowTitle(), "Novo servidor");
    EXPECT_EQ(unnamedControls(dialog), QStringList());
    EXPECT_EQ(dialog->focusWidget(), dialog->nameField());
    EXPECT_EQ(dialog->userField()->text(), "root");
    EXPECT_EQ(dialog->portField()->text(), "22");
    // isVisibleTo leaves aside whether the dialog itself is on screen and asks only whether the
    // button is hidden within it.
    EXPECT_FALSE(dialog->copyButton()->isVisibleTo(dialog));

    dialog->hostField()->setText("vps.exemplo.com.br");
    dialog->_generate();
    // Disabled while a key is being generated, so a second run cannot be started from the button.
    EXPECT_FALSE(dialog->generateButton()->isEnabled());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !dialog->generating(); }, 10000));
    EXPECT_EQ(dialog->errorText(), "");
    // The file name comes from the host with its dots turned into underscores: vps.exemplo.com.br
    // gives pellara_vps_exemplo_com_br.
    const QString key = home() + "/.ssh/pellara_vps_exemplo_com_br";
    EXPECT_EQ(dialog->keyField()->text(), key);
    ASSERT_TRUE(dialog->copyButton()->isVisibleTo(dialog));
    dialog->_copyPublic();
    EXPECT_TRUE(dialog->copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(readFile(key + ".pub")).trimmed());
    EXPECT_EQ(dialog->copyButton()->accessibleName(), "Copiada");
    // A key press in the dialog ends the "Copiada" state. Whatever the x does to the user field is
    // overwritten with "deploy" below.
    QTest::keyClick(dialog->userField(), Qt::Key_X);
    EXPECT_FALSE(dialog->copied());

    dialog->nameField()->setText(" Loja ");
    dialog->userField()->setText("deploy");
    dialog->portField()->setText("abc");
    dialog->saveButton()->click();
    // Text that is not a number gets the range message, and the callback is not run.
    EXPECT_EQ(dialog->errorText(), "A porta vai de 1 a 65535.");
    EXPECT_FALSE(saved);
    dialog->portField()->setText("2222");
    dialog->keyField()->setText("~/.ssh/id_ed25519");
    // There is no .pub beside this key, so copying reports an error. That does not stop the save
    // that follows.
    dialog->_copyPublic();
    EXPECT_EQ(dialog->errorText(), "Não achei a chave pública (o arquivo .pub ao lado dela).");
    dialog->saveButton()->click();
    ASSERT_TRUE(saved);
    // The spaces around " Loja " are gone, the port is a number and ~ has become the home folder.
    EXPECT_EQ(*saved, (Server { "Loja", "vps.exemplo.com.br", "deploy", 2222, home() + "/.ssh/id_ed25519" }));
}

// Type-ahead picks a row as in the local views; the path field shows the folder, Ctrl+L
// reaches it, and a typed path (here relative to the folder) is listed on Enter.
TEST_F(ServersWidgets, ThePathFieldGoesWhereTheUserTypes)
{
    ServerStore(store).save({ server() });
    const QString remote = makeFolder("widgets-caminho/remoto");
    QDir().mkpath(remote + "/sub");
    ServersState state(store, data + "/Downloads");
    ServersPage page(state, {});
    page.show();
    // A widget has keyboard focus only in the active window, so the hasFocus check after Ctrl+L
    // depends on this.
    QApplication::setActiveWindow(&page);
    page.card("teste")->button("Arquivos")->click();
    ServerFiles* view = page.filesView();
    ASSERT_TRUE(view);
    // The sshd runs on this computer, so a folder made locally can be listed as a remote one.
    view->files()->go(remote);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return view->shownState() == "entries"; }, 20000));
    QLineEdit* field = view->pathField();
    EXPECT_EQ(field->text(), remote);
    EXPECT_EQ(field->accessibleName(), "Caminho");
    view->list()->setFocus();
    // Type-ahead: the first name that starts with what is typed, case folded.
    QTest::keyClicks(view->list(), "SU");
    EXPECT_EQ(view->list()->currentIndex().data().toString(), "sub");
    QTest::keyClick(view->list(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());
    // Cleared so that the field holds just "sub", which is then resolved against the current
    // folder: remote becomes remote/sub.
    field->clear();
    QTest::keyClicks(field, "sub");
    QTest::keyClick(field, Qt::Key_Return);
    // The parent folder has an entry and sub has none, so "empty" can only come from the new
    // listing.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return view->shownState() == "empty"; }, 20000));
    EXPECT_EQ(view->files()->folder(), remote + "/sub");
    EXPECT_EQ(field->text(), remote + "/sub");
}

TEST_F(ServersWidgets, PasteNeedsTheFileClipboardAndAsksBeforeSending)
{
    ServerStore(store).save({ server() });
    const QString remote = makeFolder("widgets-colar/remoto");
    const QString local = makeFolder("widgets-colar/local");
    writeFile(local + "/a.txt", "a");
    writeFile(local + "/b.txt", "b");
    ServersState state(store, data + "/Downloads");
    ServersPage page(state, {});
    page.show();
    page.card("teste")->button("Arquivos")->click();
    ServerFiles* view = page.filesView();
    ASSERT_TRUE(view);
    view->files()->go(remote);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return view->shownState() == "empty"; }, 20000));
    EXPECT_EQ(unnamedControls(&page), QStringList());
    ASSERT_TRUE(view->pasteButton()->isEnabled());

    view->pasteButton()->click();
    // With nothing on the file clipboard, paste explains what to do and opens no dialog.
    EXPECT_EQ(MessageBar::instance().text(),
        "Copie primeiro um arquivo ou pasta deste computador (Ctrl+C), depois volte aqui.");
    EXPECT_FALSE(openDialog<QDialog>(page));

    // The second argument marks the files as cut; the last check of this test depends on it.
    FileClipboard::instance().set({ local + "/a.txt", local + "/b.txt" }, true);
    view->pasteButton()->click();
    QDialog* ask = openDialog<QDialog>(page);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->windowTitle(), "Enviar para teste?");
    QStringList texts;
    for (QLabel* label : ask->findChildren<QLabel*>())
        texts << label->text();
    // One label holds the whole question: the names joined by commas, a blank line, then the
    // target folder. On failure the labels found are printed.
    EXPECT_TRUE(texts.contains("a.txt, b.txt\n\npara  " + remote)) << texts.join("|").toStdString();
    buttonIn(ask, "Enviar")->click();
    EXPECT_TRUE(view->transferLine().startsWith("Enviando a.txt…"));
    EXPECT_FALSE(view->pasteButton()->isEnabled());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return MessageBar::instance().text() == "Enviado."; }, 30000));
    // The test does not ask for a new listing, so the view must refresh itself once the transfer
    // ends.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return view->shownState() == "entries"; }, 20000));
    EXPECT_EQ(view->list()->model()->rowCount(), 2);
    EXPECT_EQ(readFile(remote + "/b.txt"), "b");
    EXPECT_TRUE(QFile::exists(local + "/a.txt")); // a cut is not a move here
}

TEST_F(ServersWidgets, RowsOpenAndDownloadFromTheMouseAndTheKeyboard)
{
    const QString remote = makeFolder("widgets-linhas/remoto");
    writeFile(remote + "/sub/dentro", "d");
    writeFile(remote + "/a.txt", "a");
    const QString downloads = data + "/Downloads";
    RemoteFiles files(server(), downloads);
    ServerFiles view(files, {}, {});
    view.resize(900, 400);
    view.show();
    files.go(remote);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return view.shownState() == "entries"; }, 20000));
    QListView* list = view.list();
    // Folders come first: sub is row 0 and a.txt row 1. The clicks are aimed from this rectangle,
    // 30 pixels in from the right edge for the download button and the centre for a spot without
    // one.
    const QRect fileRow = list->visualRect(list->model()->index(1, 0));

    // The row's download button (at its right end), then Ctrl+D on the same row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(fileRow.right() - 30, fileRow.center().y()));
    EXPECT_TRUE(files.transferring());
    // The first download must finish before Ctrl+D starts the second one.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files.transferring(); }, 30000));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !files.transferring(); }, 30000));
    EXPECT_EQ(readFile(downloads + "/teste - a.txt/a.txt"), "a");
    // Each download gets its own folder, named after server and file. The second finds that name
    // taken and gets " 2", so the first copy is not overwritten.
    EXPECT_EQ(readFile(downloads + "/teste - a.txt 2/a.txt"), "a");

    // A click elsewhere on a file row does nothing; Enter on a folder opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, fileRow.center());
    EXPECT_EQ(files.folder(), remote);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    // The folder changes as soon as Enter is handled, before the listing arrives, so no wait is
    // needed. Backspace then returns to the parent in the same way.
    EXPECT_EQ(files.folder(), remote + "/sub");
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(files.folder(), remote);
}

TEST_F(ServersWidgets, SpaceCardsAndTheBrowser)
{
    EngineFixture engine;
    // A scripted df makes the disks independent of the real computer. Both disks are a quarter
    // full (10485760 of 41943040), and the tmpfs line must not produce a bar.
    engine.addTool("df",
        EngineFixture::dfOutput({ "/dev/sda2 ext4 41943040 10485760 31457280 25% /",
            "/dev/sda3 ext4 83886080 20971520 62914560 25% /home", "tmpfs tmpfs 2097152 0 2097152 0% /run" }));
    const std::unique_ptr<EngineClient> engineClient = engine.client();
    {
        // No server list has been saved yet, so the page shows just this computer and the hint.
        SpaceState alone(store, home(), *engineClient);
        SpacePage page(alone, {});
        page.show();
        ASSERT_EQ(page.cards().size(), 1);
        EXPECT_TRUE(page.hint()->isVisible());
    }
    // This server answers but rejects the key, which gives a card with an error and no browsing,
    // unlike a host that cannot be reached.
    Server refused = serverWithRefusedKey();
    refused.name = "recusada";
    ServerStore(store).save({ refused });
    writeFile(home() + "/Projetos/grande.bin", QByteArray(200 * 1024, 'g'));
    SpaceState state(store, home(), *engineClient);
    QStringList shown;
    // Held by pointer so that the page can be destroyed at the end while the state lives on.
    auto page = std::make_unique<SpacePage>(state, [&](const QString& path) { shown << path; });
    page->show();
    ASSERT_EQ(page->cards().size(), 2);
    EXPECT_FALSE(page->hint()->isVisible());
    ASSERT_TRUE(
        pellara::test::waitUntil([&] { return !page->cards()[0]->measuring() && !page->cards()[1]->measuring(); }, 30000));
    MachineCard* here = page->cards()[0];
    QStringList labels;
    // Only the labels are compared, because the memory figures depend on the computer running the
    // test.
    for (const auto& [label, text] : here->barTexts())
        labels << label;
    // This computer's disks as the engine lists them (the cleanup page's too), then the memory.
    EXPECT_EQ(labels, QStringList({ "Disco do sistema", "Dados do usuário", "RAM" }));
    EXPECT_TRUE(here->browseButton()->isEnabled());
    EXPECT_FALSE(page->cards()[1]->browseButton()->isEnabled());
    EXPECT_EQ(page->cards()[1]->errorText(), "O servidor não aceitou a chave. Instale a chave nele (botão Instalar chave).");
    EXPECT_EQ(unnamedControls(page.get()), QStringList());

    here->browseButton()->click();
    SpaceBrowser* browser = page->browser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->titleText(), "Este computador  ›  " + home());
    ASSERT_TRUE(browser->explorerButton());
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !browser->measuringShown(); }, 30000));
    // At least one row, not exactly one, since the home folder may hold more than Projetos.
    ASSERT_GE(browser->list()->model()->rowCount(), 1);
    EXPECT_EQ(browser->list()->model()->index(0, 0).data().toString(), "Projetos");
    QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {},
        browser->list()->visualRect(browser->list()->model()->index(0, 0)).center());
    EXPECT_EQ(state.browser()->folder(), home() + "/Projetos");
    ASSERT_TRUE(pellara::test::waitUntil([&] { return !browser->measuringShown(); }, 30000));
    EXPECT_EQ(unnamedControls(page.get()), QStringList());
    browser->explorerButton()->click();
    // The callback receives the folder being browsed, not the home folder where browsing began.
    EXPECT_EQ(shown, QStringList { home() + "/Projetos" });
    buttonIn(browser, "Voltar")->click();
    // "Voltar" leaves the browser altogether, even from a subfolder; it does not go up one level.
    EXPECT_FALSE(state.browser());

    here->browseButton()->click();
    // Opened again so that destroying the page has a browser to close in the state.
    ASSERT_TRUE(state.browser());
    page.reset(); // leaving the section
    EXPECT_FALSE(state.browser());
}
