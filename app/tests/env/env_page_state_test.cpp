// The environment page's state over temporary zsh files: switching, removing, stale lines,
// the dialog's quoting, variables for the session's applications, and the PATH view's marks.
#include "env/env_dialog_rules.h"
#include "env_page_fixture.h"
#include "test_support.h"

#include <QCoroTask>
#include <QFile>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

EnvVar varNamed(const QList<EnvVar>& vars, const QString& name)
{
    for (const EnvVar& v : vars)
        if (v.name == name)
            return v;
    ADD_FAILURE() << "no variable " << name.toStdString();
    return {};
}

} // namespace

TEST(EnvPageState, SwitchOffAndRemoveRereadTheFiles)
{
    test::EnvHome env;
    test::writeFile(env.file(".zshrc"), "# mine\n  export EDITOR=vim\nexport API_TOKEN='s3cr3t'\n");
    QCoro::waitFor(env.state->load());
    ASSERT_EQ(env.state->variables().size(), 2);

    QCoro::waitFor(env.state->toggle(varNamed(env.state->variables(), "EDITOR"), false));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("EDITOR desligada."));
    EXPECT_EQ(
        test::readFile(env.file(".zshrc")), "# mine\n# pellara-off: export EDITOR=vim\nexport API_TOKEN='s3cr3t'\n");
    EXPECT_FALSE(varNamed(env.state->variables(), "EDITOR").enabled) << "read again";

    QCoro::waitFor(env.state->remove(varNamed(env.state->variables(), "API_TOKEN")));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("API_TOKEN apagada."));
    EXPECT_EQ(test::readFile(env.file(".zshrc")), "# mine\n# pellara-off: export EDITOR=vim\n");
    EXPECT_EQ(env.state->variables().size(), 1);
    EXPECT_EQ(QDir(env.home + "/.pellara-explorer/backups").entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(EnvPageState, AnUnreadableFileIsSaidAndTheListKept)
{
    test::EnvHome env;
    test::writeFile(env.file(".zshrc"), "export A=1\n");
    QCoro::waitFor(env.state->load());
    test::writeFile(env.file(".zshrc"), "export A=\xff\xfe\n");
    QCoro::waitFor(env.state->load());
    EXPECT_TRUE(env.nextNotice().contains(QStringLiteral(".zshrc")));
    ASSERT_EQ(env.state->variables().size(), 1);
    EXPECT_EQ(env.state->variables()[0].value, QStringLiteral("1"));
}

TEST(EnvPageState, AStaleLineIsRefusedAndTheListReadAgain)
{
    test::EnvHome env;
    test::writeFile(env.file(".zshrc"), "export A=1\nexport B=2\n");
    QCoro::waitFor(env.state->load());
    const EnvVar b = varNamed(env.state->variables(), "B");
    // Another program edits the file under the page.
    const QByteArray elsewhere = "export NEW=0\nexport A=1\nexport B=2\n";
    test::writeFile(env.file(".zshrc"), elsewhere);
    QCoro::waitFor(env.state->remove(b));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("O arquivo mudou desde que esta tela abriu. Atualize e tente de novo."));
    EXPECT_EQ(test::readFile(env.file(".zshrc")), elsewhere);
    EXPECT_EQ(varNamed(env.state->variables(), "B").line, 2) << "the list shows the file as it now is";
    EXPECT_FALSE(QDir(env.home + "/.pellara-explorer/backups").exists()) << "nothing backed up for a refusal";
}

TEST(EnvPageState, DialogQuotesPlainValuesAndKeepsShellText)
{
    const std::optional<EnvVar> none;
    auto saved = [](const std::optional<EnvVar>& cur, const QString& file, const QString& name, const QString& value,
                     bool raw) { return envDialogSave(cur, file, name, value, raw); };
    EXPECT_EQ(std::get<QString>(saved(none, ".zprofile", "9LIVES", "x", false)),
        QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número."));
    EXPECT_EQ(std::get<EnvDialogResult>(saved(none, ".zprofile", " MY_TOKEN ", "abc", false)),
        (EnvDialogResult { ".zprofile", "MY_TOKEN", "'abc'" }));
    EXPECT_EQ(std::get<EnvDialogResult>(saved(none, ".zshrc", "X", "it's $HOME \"q\" 🚀", false)).raw,
        QStringLiteral("'it'\\''s $HOME \"q\" 🚀'"));

    const EnvVar shellText = *parseEnvLine(".zshrc", 4, "export BIN=$HOME/bin");
    const EnvDialogStart start = envDialogStart(shellText);
    EXPECT_EQ(start.title, QStringLiteral("Editar BIN"));
    EXPECT_TRUE(start.raw);
    EXPECT_EQ(start.value, QStringLiteral("$HOME/bin"));
    EXPECT_EQ(std::get<EnvDialogResult>(saved(shellText, ".zprofile", "BIN", "$HOME/bin", true)),
        (EnvDialogResult { ".zshrc", "BIN", "$HOME/bin" }))
        << "unchanged: the line's value as it was, in its own file";
    EXPECT_EQ(std::get<EnvDialogResult>(saved(shellText, "", "BIN", "$HOME/tools", true)).raw, "$HOME/tools");

    const EnvVar quoted = *parseEnvLine(".zprofile", 0, "export SECRET_KEY=\"abc\"");
    EXPECT_TRUE(envDialogStart(quoted).hide);
    EXPECT_FALSE(envDialogStart(quoted).raw);
    EXPECT_EQ(std::get<EnvDialogResult>(saved(quoted, "", "SECRET_KEY", "abc", false)).raw, "\"abc\"");
    EXPECT_EQ(std::get<EnvDialogResult>(saved(quoted, "", "SECRET_KEY", "abd", false)).raw, "'abd'");
    EXPECT_EQ(envDialogStart(std::nullopt).file, QStringLiteral(".zprofile"));
}

TEST(EnvPageState, AddedValuesLandQuotedAndOneLineOnly)
{
    test::EnvHome env;
    QCoro::waitFor(env.state->add(".zprofile", "MY_TOKEN", "'abc'"));
    EXPECT_EQ(env.nextNotice(), EnvPageState::savedText);
    EXPECT_EQ(test::readFile(env.file(".zprofile")), "export MY_TOKEN='abc'\n");
    EXPECT_TRUE(env.state->variables().at(0).secret());

    QCoro::waitFor(env.state->add(".zprofile", "X", "'a\nb'"));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("O valor precisa caber em uma linha."));
    EXPECT_EQ(test::readFile(env.file(".zprofile")), "export MY_TOKEN='abc'\n");
}

TEST(EnvPageState, VariablesGoToTheSessionsApplications)
{
    test::EnvHome env;
    test::writeFile(env.file(".zprofile"),
        "export GOPATH=/opt/go\nexport BIN=$HOME/bin\nexport PATH=/x:$PATH\n"
        "# pellara-off: export OFF=1\n");
    QCoro::waitFor(env.state->load());
    const QList<EnvVar>& vars = env.state->variables();
    EXPECT_TRUE(EnvPageState::canGoToApps(varNamed(vars, "GOPATH")));
    for (const char* no : { "BIN", "PATH", "OFF" })
        EXPECT_FALSE(EnvPageState::canGoToApps(varNamed(vars, no))) << no;

    QCoro::waitFor(env.state->toApps(varNamed(vars, "GOPATH")));
    EXPECT_EQ(env.nextNotice(),
        QStringLiteral("GOPATH vale para os apps que você abrir a partir de agora, até encerrar a sessão."));
    EXPECT_EQ(env.calls("systemctl"), QStringList { "--user set-environment GOPATH=/opt/go" });
    EXPECT_EQ(env.calls("dbus-update-activation-environment"), QStringList { "--systemd GOPATH=/opt/go" });

    env.recorder(QStringLiteral("systemctl"), 1);
    QCoro::waitFor(env.state->toApps(varNamed(vars, "GOPATH")));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("recusado"));
}

TEST(EnvPageState, PathMarksMissingAndRepeatedFolders)
{
    test::EnvHome env;
    QDir(env.home).mkpath("a");
    QDir(env.home).mkpath("b");
    const QString a = env.home + "/a", b = env.home + "/b";
    env.setLoginPath((b + "::" + a + ":/nao/existe:" + b + ":" + a).toUtf8());
    QCoro::waitFor(env.state->loadPath());
    ASSERT_EQ(env.state->pathState(), LoadState::ready);
    const QList<PathEntry> expected { { 1, b, false, false, false }, { 2, a, false, false, true },
        { 3, "/nao/existe", true, false, false }, { 4, b, false, true, false }, { 5, a, false, true, false } };
    EXPECT_EQ(env.state->path(), expected);

    for (const char* bad : { "go/bin", "/a:/b", "  ", "~go" }) {
        EXPECT_FALSE(env.state->addPathFolder(QLatin1String(bad))) << bad;
        EXPECT_EQ(env.nextNotice(), QStringLiteral("Escreva o caminho completo da pasta, começando com / ou ~/."));
    }
    EXPECT_FALSE(QFile::exists(env.file(".zshrc")));

    const int shells = int(env.calls("login-shell").size());
    EXPECT_TRUE(env.state->addPathFolder("  ~/go/bin "));
    EXPECT_EQ(env.nextNotice(), EnvPageState::savedText);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return env.calls("login-shell").size() == shells + 1; })) << "asked again";
    EXPECT_EQ(test::readFile(env.file(".zshrc")), ("export PATH='" + env.home + "/go/bin':\"$PATH\"\n").toUtf8());

    test::writeFile(env.home + "/bin/login-shell", "#!/bin/sh\necho sem marcador\n", 0755);
    QCoro::waitFor(env.state->loadPath());
    EXPECT_EQ(env.state->pathState(), LoadState::failed);
    EXPECT_EQ(env.state->pathError(), QStringLiteral("O shell não respondeu o PATH."));
}
