// The environment page's state over temporary zsh files: switching, removing, stale lines,
// the dialog's quoting, variables for the session's applications, and the PATH view's marks.
#include "env/env_dialog_rules.h"
#include "env_page_fixture.h"
#include "test_support.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

// Returns a copy of the first match, which stays usable after the state reads its files again. A
// missing name fails the test but still returns an empty variable, so the caller runs on.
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
    // Three kinds of line: a comment that must survive, an indented export and a quoted value.
    // Only the last two count as variables.
    test::writeFile(env.file(".zshrc"), "# mine\n  export EDITOR=vim\nexport API_TOKEN='s3cr3t'\n");
    QCoro::waitFor(env.state->load());
    ASSERT_EQ(env.state->variables().size(), 2);

    QCoro::waitFor(env.state->toggle(varNamed(env.state->variables(), "EDITOR"), false));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("EDITOR desligada."));
    // The line is kept behind a marker and loses its indentation, while its neighbours stay byte
    // for byte the same.
    EXPECT_EQ(
        test::readFile(env.file(".zshrc")), "# mine\n# pellara-off: export EDITOR=vim\nexport API_TOKEN='s3cr3t'\n");
    EXPECT_FALSE(varNamed(env.state->variables(), "EDITOR").enabled) << "read again";

    // Looked up again because the toggle reread the file, and removal depends on a variable that
    // still matches its line.
    QCoro::waitFor(env.state->remove(varNamed(env.state->variables(), "API_TOKEN")));
    EXPECT_EQ(env.nextNotice(), QStringLiteral("API_TOKEN apagada."));
    EXPECT_EQ(test::readFile(env.file(".zshrc")), "# mine\n# pellara-off: export EDITOR=vim\n");
    EXPECT_EQ(env.state->variables().size(), 1);
    // One backup for each of the two changes. Hidden files are included because a copy's name may
    // start with a dot.
    EXPECT_EQ(QDir(env.home + "/.pellara-explorer/backups").entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(EnvPageState, AnUnreadableFileIsSaidAndTheListKept)
{
    test::EnvHome env;
    test::writeFile(env.file(".zshrc"), "export A=1\n");
    QCoro::waitFor(env.state->load());
    // The bytes 0xff 0xfe are not valid UTF-8, so the file cannot be read as text.
    test::writeFile(env.file(".zshrc"), "export A=\xff\xfe\n");
    QCoro::waitFor(env.state->load());
    EXPECT_TRUE(env.nextNotice().contains(QStringLiteral(".zshrc")));
    // The variable from the first load is still there with its value 1: a failed read does not
    // empty the list.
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
    // No current variable means the dialog is adding one, otherwise it is editing the one given.
    const std::optional<EnvVar> none;
    // The result holds either an error text or the file, name and raw value to write, which is why
    // the checks below pick one alternative with std::get.
    auto saved = [](const std::optional<EnvVar>& cur, const QString& file, const QString& name, const QString& value,
                     bool raw) { return envDialogSave(cur, file, name, value, raw); };
    EXPECT_EQ(std::get<QString>(saved(none, ".zprofile", "9LIVES", "x", false)),
        QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número."));
    // Spaces around the name are dropped, and a plain value is put in single quotes.
    EXPECT_EQ(std::get<EnvDialogResult>(saved(none, ".zprofile", " MY_TOKEN ", "abc", false)),
        (EnvDialogResult { ".zprofile", "MY_TOKEN", "'abc'" }));
    // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s: close, an
    // escaped quote, open again. $HOME and the double quotes need no change, since the shell
    // leaves them alone there.
    EXPECT_EQ(std::get<EnvDialogResult>(saved(none, ".zshrc", "X", "it's $HOME \"q\" 🚀", false)).raw,
        QStringLiteral("'it'\\''s $HOME \"q\" 🚀'"));

    // The value is unquoted and contains $HOME, so the dialog opens it as shell text and shows it
    // unexpanded.
    const EnvVar shellText = *parseEnvLine(".zshrc", 4, "export BIN=$HOME/bin");
    const EnvDialogStart start = envDialogStart(shellText);
    EXPECT_EQ(start.title, QStringLiteral("Editar BIN"));
    EXPECT_TRUE(start.raw);
    EXPECT_EQ(start.value, QStringLiteral("$HOME/bin"));
    EXPECT_EQ(std::get<EnvDialogResult>(saved(shellText, ".zprofile", "BIN", "$HOME/bin", true)),
        (EnvDialogResult { ".zshrc", "BIN", "$HOME/bin" }))
        << "unchanged: the line's value as it was, in its own file";
    // Shell text that was edited is also stored as typed, without quotes, so that $HOME still
    // expands.
    EXPECT_EQ(std::get<EnvDialogResult>(saved(shellText, "", "BIN", "$HOME/tools", true)).raw, "$HOME/tools");

    const EnvVar quoted = *parseEnvLine(".zprofile", 0, "export SECRET_KEY=\"abc\"");
    EXPECT_TRUE(envDialogStart(quoted).hide);
    EXPECT_FALSE(envDialogStart(quoted).raw);
    // The dialog shows abc without its quotes. Saving the same text keeps the original double
    // quotes, while a changed value is quoted afresh with single ones.
    EXPECT_EQ(std::get<EnvDialogResult>(saved(quoted, "", "SECRET_KEY", "abc", false)).raw, "\"abc\"");
    EXPECT_EQ(std::get<EnvDialogResult>(saved(quoted, "", "SECRET_KEY", "abd", false)).raw, "'abd'");
    EXPECT_EQ(envDialogStart(std::nullopt).file, QStringLiteral(".zprofile"));
}

TEST(EnvPageState, AddedValuesLandQuotedAndOneLineOnly)
{
    test::EnvHome env;
    // The value arrives already quoted, as the dialog delivers it, and is written unchanged. The
    // file did not exist before, so the new line is its whole content.
    QCoro::waitFor(env.state->add(".zprofile", "MY_TOKEN", "'abc'"));
    EXPECT_EQ(env.nextNotice(), EnvPageState::savedText);
    EXPECT_EQ(test::readFile(env.file(".zprofile")), "export MY_TOKEN='abc'\n");
    EXPECT_TRUE(env.state->variables().at(0).secret());

    // Quotes would let the shell accept a line break, but variables are handled line by line, so
    // the value is refused and the file stays as it was.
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
    // BIN needs the shell to expand $HOME, PATH refers to itself, and OFF is switched off, so none
    // has a fixed value to hand over.
    for (const char* no : { "BIN", "PATH", "OFF" })
        EXPECT_FALSE(EnvPageState::canGoToApps(varNamed(vars, no))) << no;

    QCoro::waitFor(env.state->toApps(varNamed(vars, "GOPATH")));
    EXPECT_EQ(env.nextNotice(),
        QStringLiteral("GOPATH vale para os apps que você abrir a partir de agora, também depois de entrar de novo."));
    // The fake logs its arguments as one line per call, so this also proves there was exactly one
    // call.
    EXPECT_EQ(env.calls("systemctl"), QStringList { "--user set-environment GOPATH=/opt/go" });
    EXPECT_EQ(env.calls("dbus-update-activation-environment"), QStringList { "--systemd GOPATH=/opt/go" });

    // The new fake exits with 1 and prints the word on stderr with spaces around it. The notice
    // shows that text trimmed.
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
    // Five folders and one empty piece, between the two colons. The empty piece gets no entry of
    // its own: the folder after it, number 2, carries the last mark. The second b and a, numbers 4
    // and 5, are marked as repeated, and only /nao/existe as missing.
    env.setLoginPath((b + "::" + a + ":/nao/existe:" + b + ":" + a).toUtf8());
    QCoro::waitFor(env.state->loadPath());
    ASSERT_EQ(env.state->pathState(), LoadState::ready);
    const QList<PathEntry> expected { { 1, b, false, false, false }, { 2, a, false, false, true },
        { 3, "/nao/existe", true, false, false }, { 4, b, false, true, false }, { 5, a, false, true, false } };
    EXPECT_EQ(env.state->path(), expected);

    // In turn: a relative path, a colon that would split into two folders, nothing but spaces, and
    // a ~ not followed by a slash.
    for (const char* bad : { "go/bin", "/a:/b", "  ", "~go" }) {
        EXPECT_FALSE(env.state->addPathFolder(QLatin1String(bad))) << bad;
        EXPECT_EQ(env.nextNotice(), QStringLiteral("Escreva o caminho completo da pasta, começando com / ou ~/."));
    }
    // The refused folders must not have created the file.
    EXPECT_FALSE(QFile::exists(env.file(".zshrc")));

    // The fake login shell logs a line per run, so one more line later shows that the PATH was
    // read again after the change.
    const int shells = int(env.calls("login-shell").size());
    EXPECT_TRUE(env.state->addPathFolder("  ~/go/bin "));
    EXPECT_EQ(env.nextNotice(), EnvPageState::savedText);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return env.calls("login-shell").size() == shells + 1; })) << "asked again";
    // The ~ is already replaced by the home folder, because the shell would not expand it inside
    // single quotes. $PATH stands outside them, so it does expand, and the new folder comes first.
    EXPECT_EQ(test::readFile(env.file(".zshrc")), ("export PATH='" + env.home + "/go/bin':\"$PATH\"\n").toUtf8());

    // This shell answers without the __PATH__ marker, so its output cannot be told from a greeting
    // and counts as a failure.
    test::writeFile(env.home + "/bin/login-shell", "#!/bin/sh\necho sem marcador\n", 0755);
    QCoro::waitFor(env.state->loadPath());
    EXPECT_EQ(env.state->pathState(), LoadState::failed);
    EXPECT_EQ(env.state->pathError(), QStringLiteral("O shell não respondeu o PATH."));
}

// The folder the PATH view adds shows in the PATH that the real login shell reads: bash
// through Debian's .profile (which sources a .bashrc that returns early when not
// interactive), bash with a .bash_profile of its own, zsh and fish.
TEST(EnvPageState, AFolderAddedShowsInTheRealLoginShellsPath)
{
    // Each case lists the start-up files to create and the one expected to change. Bash reads
    // .bash_profile in place of .profile when it exists, and the one here does not source .bashrc,
    // so a line in .bashrc would not reach a login shell.
    const struct {
        const char* shell;
        std::vector<std::pair<const char*, const char*>> files;
        const char* written; // the file the folder goes to
    } cases[] = {
        { "/usr/bin/bash",
            { { ".profile", "if [ -n \"$BASH_VERSION\" ]; then\n    if [ -f \"$HOME/.bashrc\" ]; then\n"
                            "\t. \"$HOME/.bashrc\"\n    fi\nfi\n" },
                { ".bashrc", "case $- in\n    *i*) ;;\n      *) return;;\nesac\nexport EDITOR=vim\n" } },
            ".bashrc" },
        { "/usr/bin/bash", { { ".bash_profile", "export EDITOR=vim\n" }, { ".bashrc", "export A=1\n" } },
            ".bash_profile" },
        { "/usr/bin/zsh", { { ".zshrc", "export EDITOR=vim\n" } }, ".zshrc" },
        { "/usr/bin/fish", { { ".config/fish/config.fish", "if status is-interactive\nend\n" } },
            ".config/fish/config.fish" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shell) + " " + c.written);
        // Passing a shell makes EnvHome use the real program instead of its fake.
        test::EnvHome env(LoginShell::of(QString::fromLatin1(c.shell)));
        for (const auto& [name, text] : c.files)
            test::writeFile(env.file(QString::fromLatin1(name)), text);
        QCoro::waitFor(env.state->load());
        // The spaces and quotes in the name check that the written line survives each shell's own
        // quoting rules.
        const QString folder = env.home + "/ferramentas de 'dev'/bin";
        // Kept for the last check: the old text must still open the file, so the folder's line
        // goes below it. In the first .bashrc that is below the early return, which only an
        // interactive shell passes.
        const QByteArray before = test::readFile(env.file(QString::fromLatin1(c.written)));
        ASSERT_TRUE(env.state->addPathFolder("~/ferramentas de 'dev'/bin"));
        EXPECT_EQ(env.nextNotice(), EnvPageState::savedText);
        // addPathFolder returns before the shell has answered, so the test waits until the new
        // folder is at the front of the PATH.
        ASSERT_TRUE(test::waitUntil([&] {
            return env.state->pathState() != LoadState::pending && !env.state->path().isEmpty()
                && env.state->path().front().folder == folder;
        }, 20000)) << env.state->pathError().toStdString();
        EXPECT_TRUE(test::readFile(env.file(QString::fromLatin1(c.written))).startsWith(before));
    }
}

// Variables for the applications also go to our environment.d file, which systemd's own
// generator reads back unchanged; switching one off or deleting it takes it out again.
TEST(EnvPageState, VariablesForTheAppsLastAcrossLogins)
{
    test::EnvHome env;
    // ODD is in single quotes, so its $, quotes, backslash, backticks and # are plain characters
    // and have to reach the applications as such.
    test::writeFile(env.file(".zprofile"), "export GOPATH=/opt/go\nexport ODD='x$HOME \"q\" \\ `y` #z'\n");
    QCoro::waitFor(env.state->load());
    const QString conf = env.home + "/config/environment.d/60-pellara-explorer.conf";
    EXPECT_EQ(env.state->appsFile(), conf);
    QCoro::waitFor(env.state->toApps(varNamed(env.state->variables(), "GOPATH")));
    QCoro::waitFor(env.state->toApps(varNamed(env.state->variables(), "ODD")));
    // Handed over a second time on purpose: GOPATH must not appear twice.
    QCoro::waitFor(env.state->toApps(varNamed(env.state->variables(), "GOPATH")));
    // The first line of the file is skipped. GOPATH now stands after ODD, so its earlier line was
    // replaced by a new one at the end. In ODD, $ becomes $$, and the double quotes, backslash and
    // backticks each get a backslash. The last empty string comes from the final line break.
    EXPECT_EQ(QString::fromUtf8(test::readFile(conf)).split('\n').mid(1),
        QStringList({ "ODD=\"x$$HOME \\\"q\\\" \\\\ \\`y\\` #z\"", "GOPATH=\"/opt/go\"", "" }));

    // What a new login would hand to the applications.
    const auto generated = [&](const char* name) {
        QProcess sh;
        QProcessEnvironment clean;
        clean.insert("HOME", env.home);
        clean.insert("XDG_CONFIG_HOME", env.home + "/config");
        clean.insert("PATH", "/usr/bin:/bin");
        sh.setProcessEnvironment(clean);
        // The form with a bare - gives <unset> only when the variable does not exist, so an empty
        // value would still show as empty.
        sh.start("/bin/sh",
            { "-c", "eval \"$(/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator)\"; "
                    "printf %s \"${" + QString::fromLatin1(name) + "-<unset>}\"" });
        sh.waitForFinished(20000);
        return QString::fromUtf8(sh.readAllStandardOutput());
    };
    // The escapes are undone and the value is again the one in .zprofile.
    EXPECT_EQ(generated("ODD"), QStringLiteral("x$HOME \"q\" \\ `y` #z"));
    EXPECT_EQ(generated("GOPATH"), QStringLiteral("/opt/go"));

    // An edit follows the variable there; one never handed over stays out.
    QCoro::waitFor(env.state->update(varNamed(env.state->variables(), "GOPATH"), "GOPATH", "/srv/go"));
    EXPECT_EQ(generated("GOPATH"), QStringLiteral("/srv/go"));
    // LOCAL is added to the shell file only and never passed to toApps, so updating it must not
    // bring it into the applications' file.
    test::writeFile(env.file(".zprofile"), test::readFile(env.file(".zprofile")) + "export LOCAL=1\n");
    QCoro::waitFor(env.state->load());
    QCoro::waitFor(env.state->update(varNamed(env.state->variables(), "LOCAL"), "LOCAL", "2"));
    EXPECT_EQ(generated("LOCAL"), QStringLiteral("<unset>"));

    QCoro::waitFor(env.state->toggle(varNamed(env.state->variables(), "ODD"), false));
    // Reads the newest notice directly, because nextNotice() would return the oldest of those not
    // looked at above.
    EXPECT_EQ(env.notices->last().at(0).toString(), QStringLiteral("ODD desligada."));
    EXPECT_EQ(generated("ODD"), QStringLiteral("<unset>"));
    // Switching ODD off leaves the other variable in place.
    EXPECT_EQ(generated("GOPATH"), QStringLiteral("/srv/go"));
    QCoro::waitFor(env.state->remove(varNamed(env.state->variables(), "GOPATH")));
    // GOPATH was the last variable in it, so the whole file goes, not just its line.
    EXPECT_FALSE(QFile::exists(conf));
    EXPECT_EQ(generated("GOPATH"), QStringLiteral("<unset>"));
}
