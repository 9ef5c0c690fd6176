// The environment page driven through its widgets over a temporary home: an edit through
// the dialog changes one line of .zshrc and nothing else, secrets stay hidden until shown,
// and the PATH tab lists a long PATH with its marks.
#include "accessibility.h"
#include "env/widgets/env_dialog.h"
#include "env/widgets/env_page.h"
#include "env/widgets/env_row.h"
#include "env/widgets/path_view.h"
#include "env_page_fixture.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/tick_controls.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Polls the application's top-level windows until an EnvDialog is visible. The result of the wait
// is dropped, so a dialog that does not appear in time comes back as null; callers assert the
// pointer before using it.
EnvDialog* openDialog()
{
    EnvDialog* found = nullptr;
    (void)pellara::test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<EnvDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

} // namespace

// Checks the whole file's bytes after an edit, then changes the file behind the page's back to see
// the next change refused. The row has to be looked up again after each reload, because a reload
// builds new row widgets.
TEST(EnvPage, EditThroughTheDialogChangesThatLineOnly)
{
    test::EnvHome env;
    // CR LF, no final line feed, a non-variable line and odd spacing around the edited line.
    const QByteArray before = "# zsh\r\nalias ll='ls -l'\n\texport EDITOR=vim   \nexport API_KEY=abc\r\nfoo() { x; }";
    test::writeFile(env.file(".zshrc"), before);
    QWidget window;
    window.resize(900, 600);
    auto* page = new EnvPage(*env.state, &window);
    page->resize(window.size());
    window.show();
    // Rows arrive some time after the page is built, so the test waits for the row before reading
    // anything from it.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->row("EDITOR"); }));
    EXPECT_EQ(page->footnote(),
        QStringLiteral("Antes de cada alteração, o arquivo de antes é copiado para ") + env.home
            + "/.pellara-explorer/backups");
    EnvRow* row = page->row("EDITOR");
    EXPECT_EQ(row->badge(), QStringLiteral(".zshrc, linha 3"));
    EXPECT_EQ(row->shownValue(), QStringLiteral("vim"));
    EXPECT_FALSE(row->eyeButton()) << "not a secret";
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    row->editButton()->click();
    EnvDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Editar EDITOR"));
    EXPECT_FALSE(dialog->fileChooser()) << "an edited variable stays in its file";
    dialog->valueField()->setText(QStringLiteral("code --wait"));
    QTest::keyClick(dialog->valueField(), Qt::Key_Return);
    // A different pointer under the same name shows that the page has read the file again. The old
    // pointer is only compared here, since its widget may already be gone.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->row("EDITOR") && page->row("EDITOR") != row; }));
    // The edited line loses its tab and trailing spaces, and the value gains quotes because it
    // holds a space. The other lines keep their CR LF or LF endings, and the file still ends
    // without a line feed.
    const QByteArray after
        = "# zsh\r\nalias ll='ls -l'\nexport EDITOR='code --wait'\nexport API_KEY=abc\r\nfoo() { x; }";
    EXPECT_EQ(test::readFile(env.file(".zshrc")), after);

    // The file changes under the page: switching the variable off is refused and said.
    const QByteArray elsewhere = "export NEW=1\n" + after;
    // The added first line moves EDITOR down by one, so the position the page remembers now holds
    // another line.
    test::writeFile(env.file(".zshrc"), elsewhere);
    page->row("EDITOR")->toggle()->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] {
        return MessageBar::instance().text()
            == QStringLiteral("O arquivo mudou desde que esta tela abriu. Atualize e tente de novo.");
    }));
    EXPECT_EQ(test::readFile(env.file(".zshrc")), elsewhere);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->row("NEW"); })) << "read again";
}

TEST(EnvPage, NewVariableSecretsAndTheNameError)
{
    test::EnvHome env;
    QWidget window;
    window.resize(900, 600);
    auto* page = new EnvPage(*env.state, &window);
    window.show();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return env.state->loaded(); }));
    EXPECT_EQ(page->shownState(), QStringLiteral("empty"));

    // Unlike the edit above, a new variable has no file yet, so here the dialog offers a file
    // chooser.
    page->newButton()->click();
    EnvDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileChooser()->currentData().toString(), QStringLiteral(".zprofile"));
    EXPECT_EQ(dialog->valueLabel(), QStringLiteral("Valor"));
    EXPECT_EQ(test::unnamedControls(dialog), QStringList());
    dialog->nameField()->setText(QStringLiteral("9LIVES"));
    dialog->saveButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(
        dialog->errorText(), QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número."));
    // The refused save left the dialog open, so the same dialog is corrected in place and saved
    // again.
    dialog->nameField()->setText(QStringLiteral("MY_TOKEN"));
    dialog->valueField()->setText(QStringLiteral("abc"));
    dialog->saveButton()->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->row("MY_TOKEN"); }));
    EXPECT_EQ(test::readFile(env.file(".zprofile")), "export MY_TOKEN='abc'\n");
    EnvRow* row = page->row("MY_TOKEN");
    // The row starts masked although the file holds the plain value, and the quotes written to the
    // file are not shown either. The eye button switches between the two states.
    EXPECT_EQ(row->shownValue(), EnvRow::mask);
    ASSERT_TRUE(row->eyeButton());
    EXPECT_EQ(row->eyeButton()->toolTip(), QStringLiteral("Mostrar"));
    row->eyeButton()->click();
    EXPECT_EQ(row->shownValue(), QStringLiteral("abc"));
    EXPECT_EQ(row->eyeButton()->toolTip(), QStringLiteral("Esconder"));
    EXPECT_TRUE(row->appsButton()->isEnabled());
}

TEST(EnvPage, PathTabWithFiveHundredEntries)
{
    test::EnvHome env;
    QStringList path;
    for (int i = 0; i < 498; ++i)
        path << env.home + QStringLiteral("/p%1").arg(i);
    // Creates p0, p2 and so on up to p496, which leaves the odd-numbered folders missing.
    for (int i = 0; i < 498; i += 2)
        QDir().mkpath(path[i]);
    // Repeats two existing folders at indexes 498 and 499, which brings the list to 500 entries.
    path << path[0] << path[2];
    env.setLoginPath(path.join(':').toUtf8());
    QWidget window;
    window.resize(900, 600);
    auto* page = new EnvPage(*env.state, &window);
    window.show();
    page->pathChip()->click();
    ASSERT_EQ(page->shownState(), QStringLiteral("path"));
    EXPECT_FALSE(page->newButton()->isVisible());
    // The tab itself changes at once, but its list is filled later, so the row texts are read only
    // after this wait.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return page->pathView()->shownState() == QLatin1String("list"); }, 20000));
    const QStringList rows = page->pathView()->rowTexts();
    ASSERT_EQ(rows.size(), 500);
    // Row texts count from 1. Index 1 is p1, which was not created, and index 498 is the second
    // appearance of p0.
    EXPECT_EQ(rows[0], QStringLiteral("1 ") + path[0]);
    EXPECT_EQ(rows[1], QStringLiteral("2 ") + path[1] + QStringLiteral(" não existe mais"));
    EXPECT_EQ(rows[2], QStringLiteral("3 ") + path[2] + QStringLiteral(" +"));
    EXPECT_EQ(rows[498], QStringLiteral("499 ") + path[0] + QStringLiteral(" repetida"));
    EXPECT_EQ(test::unnamedControls(&window), QStringList());

    // "Pôr em primeiro" appends the folder to .zshrc.
    page->pathView()->promoteButtons().at(0)->click();
    ASSERT_TRUE(pellara::test::waitUntil([&] { return QFile::exists(env.file(".zshrc")); }));
    EXPECT_EQ(test::readFile(env.file(".zshrc")), ("export PATH='" + path[2] + "':\"$PATH\"\n").toUtf8());
}
