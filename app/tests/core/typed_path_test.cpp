// The path field's forms, and why a folder cannot be opened, in the user's words.
#include "core/typed_path.h"
#include "test_support.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pellara;
using pellara::test::str;

// Resolution works on the text alone, with the current folder and the home passed in, so none of
// these paths has to exist.
TEST(TypedPath, EveryFormTheFieldAccepts)
{
    const QString current = QStringLiteral("/home/ana/Projetos/app");
    const QString home = QStringLiteral("/home/ana");
    struct Case {
        const char* typed;
        std::optional<const char*> path;
    };
    // "../outro/./x/.." starts in Projetos/app, climbs to Projetos, enters outro, ignores ".",
    // then enters and leaves x. "~" means home only when alone or before "/", so "~ana" is an
    // ordinary name. Blank input gives no path, not the current folder.
    const Case cases[] = {
        { "~", "/home/ana" },
        { "~/", "/home/ana" },
        { "~/Documentos/notas", "/home/ana/Documentos/notas" },
        { "  ~/Downloads/  ", "/home/ana/Downloads" },
        { "src", "/home/ana/Projetos/app/src" },
        { "src/", "/home/ana/Projetos/app/src" },
        { "./src//lib", "/home/ana/Projetos/app/src/lib" },
        { "..", "/home/ana/Projetos" },
        { "../..", "/home/ana" },
        { "../outro/./x/..", "/home/ana/Projetos/outro" },
        { "/etc/", "/etc" },
        { "//usr///share", "/usr/share" },
        { "/..", "/" },
        { "/", "/" },
        { "~ana", "/home/ana/Projetos/app/~ana" },
        { "Área de Trabalho", "/home/ana/Projetos/app/Área de Trabalho" },
        { "", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<QString> resolved = resolveTypedPath(QString::fromUtf8(c.typed), current, home);
        // Must stop the test on a mismatch, because the line below dereferences the expected path
        // whenever a result exists.
        ASSERT_EQ(resolved.has_value(), c.path.has_value()) << c.typed;
        if (resolved)
            EXPECT_EQ(str(*resolved), *c.path) << c.typed;
    }
    // At the root, joining must not double the slash and ".." has nowhere higher to go.
    EXPECT_EQ(str(*resolveTypedPath(QStringLiteral("a"), QStringLiteral("/"), home)), "/a");
    EXPECT_EQ(str(*resolveTypedPath(QStringLiteral(".."), QStringLiteral("/"), home)), "/");
}

TEST(TypedPath, WhyAFolderCannotBeOpened)
{
    // Permission bits do not hold back root, who could open the closed folders below, so a true
    // answer ends the test in this process.
    if (pellara::test::rerunUnprivileged())
        return;
    QTemporaryDir dir;
    // One hex digit each for owner, user, group and other: rwxr-xr-x, so the parent lets everyone
    // through and each folder is judged by its own bits.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("aberta"));
    QDir(root).mkpath(QStringLiteral("fechada"));
    QDir(root).mkpath(QStringLiteral("sem busca"));
    pellara::test::writeFile(root + QStringLiteral("/nota.txt"), "x");
    QFile::link(root + QStringLiteral("/aberta"), root + QStringLiteral("/atalho"));
    QFile::setPermissions(root + QStringLiteral("/fechada"), QFileDevice::Permissions());
    // Readable but without the execute bit: the names can be listed, yet nothing inside can be
    // reached. Checking for read permission alone would wrongly accept this folder.
    QFile::setPermissions(root + QStringLiteral("/sem busca"), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    struct Case {
        QString path;
        std::optional<QString> problem;
    };
    // The link is followed to its folder. A path that goes on beyond a file counts as missing,
    // while the file itself gets its own sentence.
    const Case cases[] = {
        { root + QStringLiteral("/aberta"), std::nullopt },
        { root + QStringLiteral("/atalho"), std::nullopt },
        { root + QStringLiteral("/sumiu"), QStringLiteral("A pasta “%1/sumiu” não existe.").arg(root) },
        { root + QStringLiteral("/nota.txt/x"), QStringLiteral("A pasta “%1/nota.txt/x” não existe.").arg(root) },
        { root + QStringLiteral("/nota.txt"), QStringLiteral("“%1/nota.txt” é um arquivo, não uma pasta.").arg(root) },
        { root + QStringLiteral("/fechada"), QStringLiteral("Sem permissão para abrir a pasta “%1/fechada”.").arg(root) },
        { root + QStringLiteral("/sem busca"), QStringLiteral("Sem permissão para abrir a pasta “%1/sem busca”.").arg(root) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderProblem(c.path), c.problem) << str(c.path);
    // Gives the owner access again so that QTemporaryDir can remove the tree. The checks above use
    // EXPECT, so a failed one still reaches this.
    for (const char* name : { "/fechada", "/sem busca" })
        QFile::setPermissions(root + QLatin1String(name), QFileDevice::Permissions(0x7700));
}
