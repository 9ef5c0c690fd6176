/*
 * Checks the file operations against a real folder on disk. Name helpers are compared with tables
 * of inputs and expected results, while paste, rename and the creation calls return futures that
 * await() resolves to the final path. After an operation, the tests look at the disk too, so a
 * correct return value alone is not enough. Failures are compared as text: failureOf() turns a
 * failed future into its message.
 */
#include "fixture.h"

#include "core/app_error.h"
#include "files/file_ops.h"
#include "test_support.h"
#include "unprivileged.h"

#include <QFile>
#include <unistd.h>

using namespace pellara;
using pellara::test::await;
using pellara::test::readFile;
using pellara::test::writeFile;

namespace {

// Gives these tests their own suite name on top of the shared fixture, which supplies at(), work()
// and names(). The FileOpsNames tests need no folder and use plain TEST.
class FileOpsTest : public pellara::test::FilesFixture { };

// The message a failed future carries, as the user would read it.
template <typename T> QString failureOf(QFuture<T> future)
{
    // await() rethrows what the future failed with, and the handler must call
    // std::current_exception() while that exception is still being handled. A future that succeeds
    // has its value dropped.
    try {
        await(future);
    } catch (...) {
        return describeError(std::current_exception());
    }
    // Stands for success, so EXPECT_NE against this text is how a test demands a failure without
    // fixing its wording.
    return QStringLiteral("<no failure>");
}

TEST(FileOpsNames, JoinAndBase)
{
    struct Case {
        QString folder, name, joined;
    };
    // The root is the special case: its path already ends in a slash, so the join must give "/etc"
    // and not "//etc".
    for (const Case& c : { Case { "/", "etc", "/etc" }, Case { "/home/ana", "a b.txt", "/home/ana/a b.txt" } }) {
        EXPECT_EQ(joinPath(c.folder, c.name), c.joined);
        EXPECT_EQ(baseName(c.joined), c.name);
    }
}

TEST(FileOpsNames, InvalidNames)
{
    struct Case {
        QString name;
        std::optional<QString> message;
    };
    // A name of only spaces counts as empty, yet spaces around other text are accepted. Only "."
    // and ".." are reserved, so "..." and ".env" pass. std::nullopt means the name is valid.
    const QList<Case> cases = {
        { "", "Digite um nome." },
        { "   ", "Digite um nome." },
        { ".", "Esse nome é reservado." },
        { "..", "Esse nome é reservado." },
        { "a/b", "O nome não pode ter \"/\" nem \":\"." },
        { "12:30", "O nome não pode ter \"/\" nem \":\"." },
        { "linha\nnova", "O nome não pode ter quebras de linha nem caracteres de controle." },
        { "tab\there", "O nome não pode ter quebras de linha nem caracteres de controle." },
        { " nota .txt ", std::nullopt },
        { "...", std::nullopt },
        { ".env", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(invalidName(c.name), c.message) << c.name.toStdString();
}

TEST(FileOpsNames, DescribeError)
{
    struct Case {
        std::exception_ptr error;
        QString text;
    };
    // An empty PlatformError message falls back to its first argument. FileSystemError adds its
    // third argument in parentheses when there is one, and its path stays out of the text.
    const QList<Case> cases = {
        { std::make_exception_ptr(PlatformError("file_op", "Sem permissão")), "Sem permissão" },
        { std::make_exception_ptr(PlatformError("airdrop", "")), "airdrop" },
        { std::make_exception_ptr(FileSystemError("Não foi possível criar a pasta", "/x", "Permissão negada")),
            "Não foi possível criar a pasta (Permissão negada)" },
        { std::make_exception_ptr(FileSystemError("Já existe um item com esse nome", "/x")),
            "Já existe um item com esse nome" },
        { std::make_exception_ptr(AppError("Engine indisponível")), "Engine indisponível" },
        { std::make_exception_ptr(std::runtime_error("boom")), "boom" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeError(c.error), c.text);
}

TEST_F(FileOpsTest, FreeNameNumbersTheStem)
{
    writeFile(at("relatório.pdf"), "x");
    writeFile(at(".bashrc"), "x");
    writeFile(at("sem extensão"), "x");
    QDir(work()).mkdir("Nova pasta");
    QDir(work()).mkdir("Nova pasta 2");
    QDir(work()).mkdir("fotos.2024");
    // The link's target does not exist, so a check that follows links, as QFile::exists does,
    // would report this name as free.
    ASSERT_EQ(::symlink("/nonexistent/target", at("quebrado.txt").toUtf8().constData()), 0);
    struct Case {
        QString name;
        bool folder;
        QString free;
    };
    // The number goes before the extension for files but after the whole name for folders:
    // "fotos.2024" becomes "fotos.2024 2". The dot that starts ".bashrc" does not begin an
    // extension. Numbering starts at 2 and skips taken names, hence "Nova pasta 3".
    const QList<Case> cases = {
        { "relatório.pdf", false, "relatório 2.pdf" },
        { "Nova pasta", true, "Nova pasta 3" },
        { "fotos.2024", true, "fotos.2024 2" },
        { ".bashrc", false, ".bashrc 2" },
        { "sem extensão", false, "sem extensão 2" },
        { "quebrado.txt", false, "quebrado 2.txt" }, // a broken link is taken
        { "livre.txt", false, "livre.txt" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeName(work(), c.name, c.folder), c.free) << c.name.toStdString();
}

TEST_F(FileOpsTest, CopyIntoItsOwnFolderMakesANumberedDuplicate)
{
    writeFile(at("a.txt"), "um");
    // The last argument of paste() is false for a copy and true for a move.
    EXPECT_EQ(await(FileOps::paste(at("a.txt"), work(), false)), at("a 2.txt"));
    EXPECT_EQ(readFile(at("a 2.txt")), "um");
    EXPECT_EQ(readFile(at("a.txt")), "um");
}

TEST_F(FileOpsTest, PasteNeverReplacesAnExistingName)
{
    writeFile(at("src/nota.txt"), "nova");
    writeFile(at("dst/nota.txt"), "antiga");
    // The copy must come first because the move takes the source away. The copy lands on "nota
    // 2.txt", then the move finds that taken and lands on "nota 3.txt".
    for (bool move : { false, true }) {
        const QString target = await(FileOps::paste(at("src/nota.txt"), at("dst"), move));
        EXPECT_EQ(readFile(at("dst/nota.txt")), "antiga");
        EXPECT_EQ(readFile(target), "nova");
        EXPECT_EQ(QFile::exists(at("src/nota.txt")), !move);
    }
    EXPECT_EQ(names(at("dst")), QStringList({ "nota 2.txt", "nota 3.txt", "nota.txt" }));
}

TEST_F(FileOpsTest, MoveIntoTheSameFolderDoesNothing)
{
    writeFile(at("a.txt"), "um");
    // Unlike a copy, a move to where the item already is succeeds with the unchanged path and
    // makes no "a 2.txt".
    EXPECT_EQ(await(FileOps::paste(at("a.txt"), work(), true)), at("a.txt"));
    EXPECT_EQ(names(work()), QStringList({ "a.txt" }));
}

TEST_F(FileOpsTest, AFolderNeverGoesInsideItself)
{
    writeFile(at("p/sub/f.txt"), "x");
    for (bool move : { false, true })
        for (const QString& destination : { at("p"), at("p/sub") }) {
            EXPECT_EQ(
                failureOf(FileOps::paste(at("p"), destination, move)), "Uma pasta não pode ir para dentro dela mesma");
        }
    // The four refused attempts must also leave no partial copy behind.
    EXPECT_EQ(names(at("p")), QStringList({ "sub" }));
    EXPECT_EQ(names(at("p/sub")), QStringList({ "f.txt" }));
    // A sibling whose name merely begins with the folder's is fine.
    QDir(work()).mkdir("p2");
    EXPECT_EQ(await(FileOps::paste(at("p"), at("p2"), false)), at("p2/p"));
}

TEST_F(FileOpsTest, VanishedSourceFailsWithAMessage)
{
    const QString message = failureOf(FileOps::paste(at("sumiu.txt"), at("x"), true));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NE(message, "<no failure>");
    // Neither the source nor the folder "x" exists, and the failed move must not create "x".
    EXPECT_TRUE(names(work()).isEmpty());
}

TEST_F(FileOpsTest, ReadOnlyDestinationFailsAndLeavesTheSource)
{
    // Root is not held back by permission bits, so the failures below can only be seen from an
    // unprivileged process.
    if (test::rerunUnprivileged())
        return;
    writeFile(at("a.txt"), "um");
    QDir(work()).mkdir("ro");
    // Without write permission the folder can be listed and entered, but no entry can be created
    // in it.
    QFile::setPermissions(at("ro"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_NE(failureOf(FileOps::paste(at("a.txt"), at("ro"), true)), "<no failure>");
    EXPECT_NE(failureOf(FileOps::newFolder(at("ro"), "x")), "<no failure>");
    QFile::setPermissions(at("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(at("a.txt")), "um");
    EXPECT_TRUE(names(at("ro")).isEmpty());
}

TEST_F(FileOpsTest, NewItemsAreExclusive)
{
    EXPECT_EQ(await(FileOps::newFile(work(), "n.txt")), at("n.txt"));
    EXPECT_TRUE(readFile(at("n.txt")).isEmpty());
    EXPECT_EQ(await(FileOps::newFolder(work(), "pasta")), at("pasta"));
    EXPECT_TRUE(QFileInfo(at("pasta")).isDir());

    writeFile(at("cheio.txt"), "dados");
    // A dangling link still occupies its name, so creating a folder there must fail and leave the
    // link as it is.
    ASSERT_EQ(::symlink("/nonexistent/target", at("link").toUtf8().constData()), 0);
    EXPECT_EQ(failureOf(FileOps::newFile(work(), "cheio.txt")), "Já existe um item com esse nome");
    EXPECT_EQ(failureOf(FileOps::newFolder(work(), "link")), "Já existe um item com esse nome");
    EXPECT_EQ(failureOf(FileOps::newFolder(work(), "pasta")), "Já existe um item com esse nome");
    EXPECT_EQ(readFile(at("cheio.txt")), "dados");
    EXPECT_TRUE(QFileInfo(at("link")).isSymLink());
}

TEST_F(FileOpsTest, RenameChangesOnlyTheName)
{
    writeFile(at("Foto.JPG"), "img");
    EXPECT_EQ(await(FileOps::rename(at("Foto.JPG"), "foto.jpg")), at("foto.jpg"));
    EXPECT_EQ(names(work()), QStringList({ "foto.jpg" }));
    // Renaming to the current name succeeds instead of reporting that the item already exists.
    EXPECT_EQ(await(FileOps::rename(at("foto.jpg"), "foto.jpg")), at("foto.jpg"));
    EXPECT_EQ(await(FileOps::rename(at("foto.jpg"), "praia.jpg")), at("praia.jpg"));
    EXPECT_EQ(readFile(at("praia.jpg")), "img");
}

TEST_F(FileOpsTest, InvalidNamesNeverReachTheDisk)
{
    writeFile(at("a.txt"), "a");
    QDir(work()).mkpath("sub");
    for (const QString& bad :
        { QStringLiteral("sub/a.txt"), QStringLiteral("../fora.txt"), QStringLiteral("x\ny"), QStringLiteral("..") }) {
        // value() throws if invalidName() accepts the name, so the test also fails when a bad name
        // is taken for valid.
        EXPECT_EQ(failureOf(FileOps::rename(at("a.txt"), bad)), invalidName(bad).value()) << bad.toStdString();
        EXPECT_EQ(failureOf(FileOps::newFile(work(), bad)), invalidName(bad).value()) << bad.toStdString();
        EXPECT_EQ(failureOf(FileOps::newFolder(work(), bad)), invalidName(bad).value()) << bad.toStdString();
    }
    EXPECT_EQ(names(work()), QStringList({ "a.txt", "sub" }));
    EXPECT_TRUE(names(at("sub")).isEmpty());
}

TEST_F(FileOpsTest, RenameNeverReplacesAnotherItem)
{
    writeFile(at("a.txt"), "a");
    writeFile(at("b.txt"), "b");
    // Needs a case-sensitive file system, where these two names are separate files.
    writeFile(at("Caso.txt"), "maiúsculo");
    writeFile(at("caso.txt"), "minúsculo");
    EXPECT_NE(failureOf(FileOps::rename(at("a.txt"), "b.txt")), "<no failure>");
    // Only the letter case differs, but the new name is a different file.
    EXPECT_EQ(failureOf(FileOps::rename(at("Caso.txt"), "caso.txt")), "Já existe um item com esse nome");
    EXPECT_EQ(readFile(at("a.txt")), "a");
    EXPECT_EQ(readFile(at("b.txt")), "b");
    EXPECT_EQ(readFile(at("Caso.txt")), "maiúsculo");
    EXPECT_EQ(readFile(at("caso.txt")), "minúsculo");
}

} // namespace
