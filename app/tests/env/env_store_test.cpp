/*
 * Exercises reading and editing of shell start-up files in a temporary home, directly through
 * EnvFiles and then through EnvStore, whose calls return futures. A typical test writes known
 * bytes, reads them to get an EnvVar, hands that record back to an edit and compares the file's
 * bytes afterwards. The record remembers the index and text of its line, so it goes stale once
 * that line moves or changes, and an edit with a stale record must be refused. A successful change
 * to an existing file is expected to leave a backup of the earlier bytes, while the refusals
 * checked here leave neither a change nor a backup.
 */
#include "env/env_errors.h"
#include "env/env_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pellara;

namespace {

// The message expected when a record no longer matches its line in the file.
const QString stale = QStringLiteral("O arquivo mudou desde que esta tela abriu. Atualize e tente de novo.");

// Gives each test its own home folder, one level below the temporary root, so that a write
// escaping the home would still land inside the root, where a test can look for it.
class EnvStoreTest : public testing::Test {
protected:
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString backups() const { return home() + QStringLiteral("/.pellara-explorer/backups"); }
    QString path(const QString& file) const { return home() + QLatin1Char('/') + file; }

    // Makes the home folder but not the backup folder, so creating the latter is left to the code
    // under test.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home())); }

    // Replaces the whole file; its parent folder must already exist. The bytes reach the disk when
    // the QFile is destroyed at the end. A failed ASSERT here leaves this helper only, and the
    // calling test goes on.
    void put(const QString& file, const QByteArray& bytes) const
    {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A file that cannot be opened yields a marker text instead of empty bytes, so a missing file
    // is not mistaken for an empty one.
    static QByteArray contents(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray contentsOf(const QString& file) const { return contents(path(file)); }

    // Hidden entries must be included, because backup names begin with the dot of the file they
    // copy.
    QStringList backupNames() const { return QDir(backups()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Reads the files anew and returns the first variable of that name, enabled or not, so the
    // record is fresh at the time of the call. With no match it records a failure and returns a
    // default record, since ADD_FAILURE does not end the function.
    EnvVar only(const QString& name) const
    {
        for (const EnvVar& v : files.read())
            if (v.name == name)
                return v;
        ADD_FAILURE() << "no variable " << name.toStdString();
        return {};
    }

    // The folder's entries other than the start-up files and the backup folder: temporaries.
    QStringList strayFiles() const
    {
        QStringList names = QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Temporaries are named with two leading dots, as in "..zshrc.pellara-", so this filter on
        // ".z" does not hide them.
        names.removeIf([](const QString& n) { return n.startsWith(QLatin1String(".z")) || n == ".pellara-explorer"; });
        return names;
    }

    // Must be declared before the EnvFiles below, whose initializer calls home() and so needs the
    // temporary folder to exist.
    QTemporaryDir root;
    EnvFiles files { home(), backups() };
};

// Mixed content that must come back byte for byte: CR LF lines, comments, UTF-8, a line
// of one megabyte, a byte-order mark at the start and no final line feed.
QByteArray mixedFile()
{
    return "\xef\xbb\xbf# zsh \xc3\xa9\r\n"
           "export CRLF=1\r\n"
           "  export EDITOR=vim\n"
           "alias ll='ls -l'\n"
           "export LONG='"
        + QByteArray(1 << 20, 'x')
        + "'\n"
          "\n"
          "export TAIL=\"a b\"";
}

// The start-up files are written in a mixed order, so the expected lists show the order the reader
// imposes. The other shells do not keep one fixed order: zsh is followed by bash then fish, but
// fish by bash then zsh.
TEST_F(EnvStoreTest, ReadsEachShellsFilesTheLoginShellsFirst)
{
    put(QStringLiteral(".zlogin"), "export D=4\n");
    // Line indexes count from 0 and include comments, so C2 is expected at 2. The badge on the
    // page shows one more than this index.
    put(QStringLiteral(".zshrc"), "export C=3\n# x\nexport C2=33");
    put(QStringLiteral(".zshenv"), "export A=1\n");
    put(QStringLiteral(".bashrc"), "export B=1\n");
    put(QStringLiteral(".profile"), "export P=1\n");
    // Neither this file nor the .txt file in conf.d belongs to the files read, so the variable NO
    // must not turn up in the lists.
    put(QStringLiteral(".kshrc"), "export NO=1\n");
    ASSERT_TRUE(QDir().mkpath(path(".config/fish/conf.d")));
    put(QStringLiteral(".config/fish/config.fish"), "set -gx F 1\n");
    put(QStringLiteral(".config/fish/conf.d/b.fish"), "set -x FB 2\n");
    put(QStringLiteral(".config/fish/conf.d/a.fish"), "set -gx FA 3\n");
    put(QStringLiteral(".config/fish/conf.d/not-fish.txt"), "set -gx NO 1\n");
    const auto seen = [&](EnvShell shell) {
        QStringList out;
        for (const EnvVar& v : EnvFiles(home(), backups(), shell).read())
            out << v.file + QLatin1Char(':') + QString::number(v.line) + QLatin1Char(':') + v.name;
        return out;
    };
    const QStringList zsh { ".zshenv:0:A", ".zshrc:0:C", ".zshrc:2:C2", ".zlogin:0:D" };
    const QStringList bash { ".profile:0:P", ".bashrc:0:B" };
    // Files in conf.d come by name and before config.fish, although b.fish was written before
    // a.fish.
    const QStringList fish { ".config/fish/conf.d/a.fish:0:FA", ".config/fish/conf.d/b.fish:0:FB",
        ".config/fish/config.fish:0:F" };
    EXPECT_EQ(seen(EnvShell::zsh), zsh + bash + fish);
    EXPECT_EQ(seen(EnvShell::bash), bash + zsh + fish);
    EXPECT_EQ(seen(EnvShell::fish), fish + bash + zsh);
}

TEST_F(EnvStoreTest, ReadOfMixedFileSkipsCarriageReturnLines)
{
    put(QStringLiteral(".zshrc"), mixedFile());
    QStringList names;
    for (const EnvVar& v : files.read())
        names << v.name;
    // CRLF is left out because its line ends in a carriage return. EDITOR is found despite its
    // indent, and TAIL despite the missing final line feed.
    EXPECT_EQ(names, QStringList({ "EDITOR", "LONG", "TAIL" }));
}

// One change to the EDITOR line of the mixed file, with the line it should leave behind.
struct EditCase {
    const char* label;
    std::function<void(const EnvFiles&, const EnvVar& editor)> edit;
    QByteArray expectedLine; // what "  export EDITOR=vim" becomes; empty: the line is gone
};

// GoogleTest finds this overload by argument type and prints the label; without it, a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.label;
}

class EnvStoreEdit : public EnvStoreTest, public testing::WithParamInterface<EditCase> { };

// Applies each edit to the same mixed file and expects the result to equal the original with that
// one line exchanged, byte for byte.
TEST_P(EnvStoreEdit, ChangesOnlyTheTouchedLine)
{
    put(QStringLiteral(".zshrc"), mixedFile());
    GetParam().edit(files, only(QStringLiteral("EDITOR")));
    QByteArray expected = mixedFile();
    const QByteArray old = "  export EDITOR=vim\n";
    // For a removal the line feed goes along with the line; otherwise it is put back after the new
    // text. The searched text occurs once in the mixed file, so nothing else is replaced.
    expected.replace(old, GetParam().expectedLine.isEmpty() ? QByteArray() : GetParam().expectedLine + "\n");
    // Comparing inside EXPECT_TRUE keeps a failure from printing two arrays of a megabyte each.
    EXPECT_TRUE(contentsOf(QStringLiteral(".zshrc")) == expected) << GetParam().label;
    const QStringList copies = backupNames();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(contents(backups() + QLatin1Char('/') + copies.front()) == mixedFile());
}

// Rewriting drops the two spaces of indent, even when an already enabled variable is switched on,
// and that case still makes a backup. The update value is shell text with its own quotes and goes
// into the file as given.
INSTANTIATE_TEST_SUITE_P(Edits, EnvStoreEdit,
    testing::Values(EditCase { "off", [](const EnvFiles& f, const EnvVar& v) { f.setEnabled(v, false); },
                        "# pellara-off: export EDITOR=vim" },
        EditCase { "on", [](const EnvFiles& f, const EnvVar& v) { f.setEnabled(v, true); }, "export EDITOR=vim" },
        EditCase { "update", [](const EnvFiles& f, const EnvVar& v) { f.update(v, "VISUAL", "'nano -w'"); },
            "export VISUAL='nano -w'" },
        EditCase { "remove", [](const EnvFiles& f, const EnvVar& v) { f.remove(v); }, "" }),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.label); });

// Each step reads the record again, because the edit before it changed the line's text and made
// the old record stale.
TEST_F(EnvStoreTest, OffMarkerRoundTrip)
{
    put(QStringLiteral(".zprofile"), "export EDITOR=vim\n");
    files.setEnabled(only(QStringLiteral("EDITOR")), false);
    const EnvVar off = only(QStringLiteral("EDITOR"));
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.value, QStringLiteral("vim"));

    // Updating a variable that is switched off keeps the marker, so a new value does not switch it
    // back on.
    files.update(off, QStringLiteral("EDITOR"), QStringLiteral("nvim"));
    EXPECT_EQ(contentsOf(QStringLiteral(".zprofile")), "# pellara-off: export EDITOR=nvim\n");

    files.setEnabled(only(QStringLiteral("EDITOR")), true);
    EXPECT_EQ(contentsOf(QStringLiteral(".zprofile")), "export EDITOR=nvim\n");
    EXPECT_TRUE(only(QStringLiteral("EDITOR")).enabled);
}

// A missing before means that the file does not exist, which differs from an empty file when
// backups are counted.
struct AddCase {
    const char* label;
    std::optional<QByteArray> before;
    QByteArray after;
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.label;
}

class EnvStoreAdd : public EnvStoreTest, public testing::WithParamInterface<AddCase> { };

TEST_P(EnvStoreAdd, EndsWithTheNewLineAndOneLineFeed)
{
    if (GetParam().before)
        put(QStringLiteral(".zshenv"), *GetParam().before);
    files.add(QStringLiteral(".zshenv"), QStringLiteral("NEW"), QStringLiteral("'v'"));
    EXPECT_EQ(contentsOf(QStringLiteral(".zshenv")), GetParam().after);
    // There is nothing to copy when add creates the file, but an existing file is backed up even
    // when it is empty.
    EXPECT_EQ(backupNames().size(), GetParam().before ? 1 : 0);
}

// A line feed is put in front only when the last line lacks one: "a" becomes "a" plus a feed,
// while a blank last line is kept and gets no second feed. After a CR LF line the new line still
// ends in a plain line feed.
INSTANTIATE_TEST_SUITE_P(Files, EnvStoreAdd,
    testing::Values(AddCase { "missing", std::nullopt, "export NEW='v'\n" },
        AddCase { "empty", QByteArray(""), "export NEW='v'\n" },
        AddCase { "no_final_feed", QByteArray("a"), "a\nexport NEW='v'\n" },
        AddCase { "final_feed", QByteArray("a\n"), "a\nexport NEW='v'\n" },
        AddCase { "blank_line_at_end", QByteArray("a\n\n"), "a\n\nexport NEW='v'\n" },
        AddCase { "crlf", QByteArray("a\r\n"), "a\r\nexport NEW='v'\n" }),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.label); });

TEST_F(EnvStoreTest, AddToPathPutsTheFolderFirst)
{
    files.addToPath(QStringLiteral(".zshrc"), QStringLiteral("/opt/my tools/bin"));
    // Appended below the first line, so a shell running both ends up with this folder in front.
    // The quote in the name closes the quoted text, is written as \' and opens it again, while
    // "$PATH" stays outside the single quotes and is expanded.
    files.addToPath(QStringLiteral(".zshrc"), QStringLiteral("/o'k"));
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")),
        "export PATH='/opt/my tools/bin':\"$PATH\"\nexport PATH='/o'\\''k':\"$PATH\"\n");
    const EnvVar path = only(QStringLiteral("PATH"));
    EXPECT_TRUE(path.isPath());
    EXPECT_TRUE(path.editable());
}

// A record must match both the index and the text of its line; the store does not search for the
// line elsewhere in the file.
TEST_F(EnvStoreTest, StaleLineIsRefusedAndNothingWritten)
{
    put(QStringLiteral(".zshrc"), "export A=1\nexport B=2\n");
    // Both records are taken before the file changes: B at index 1 and A at index 0.
    const EnvVar b = only(QStringLiteral("B"));
    const EnvVar a = only(QStringLiteral("A"));

    const QByteArray moved = "# added elsewhere\nexport A=1\nexport B=2\n";
    // The added comment pushes A to index 1, where the record of B expects its own text.
    put(QStringLiteral(".zshrc"), moved);
    const QByteArray changedA = "export A=9\nexport B=2\n"; // same index, other text
    for (const auto& [label, edit, content] : std::vector<std::tuple<const char*, std::function<void()>, QByteArray>> {
             { "remove moved", [&] { files.remove(b); }, moved },
             { "off moved", [&] { files.setEnabled(b, false); }, moved },
             { "update changed text", [&] { files.update(a, "A", "2"); }, changedA } }) {
        // Writes the case's content afresh, so one case cannot affect the next.
        put(QStringLiteral(".zshrc"), content);
        try {
            edit();
            ADD_FAILURE() << label << ": accepted";
        } catch (const EnvFormatError& e) {
            EXPECT_EQ(e.message(), stale) << label;
        }
        EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), content) << label;
    }
    // No backup either, so the check for a stale line comes before the copy is made.
    EXPECT_TRUE(backupNames().isEmpty());

    put(QStringLiteral(".zshrc"), "export A=1\n");
    try {
        files.remove(b); // its index is now past the end
        ADD_FAILURE() << "accepted";
    } catch (const EnvFormatError& e) {
        EXPECT_EQ(e.message(), stale);
    }
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), "export A=1\n");
}

// Expects two kinds of refusal: bad names and values raise EnvFormatError with a message for the
// user, while a file outside the accepted set raises EnvArgumentError that names the file.
TEST_F(EnvStoreTest, BadNamesValuesAndFilesAreRefused)
{
    put(QStringLiteral(".zshrc"), "export A=1\n");
    // This record is valid, so the updates below are refused for the new name or value and not for
    // being stale.
    const EnvVar a = only(QStringLiteral("A"));
    const QString badName = QStringLiteral("O nome só pode ter letras, números e _ e não pode começar com número.");
    const QString badValue = QStringLiteral("O valor precisa caber em uma linha.");
    struct Refusal {
        const char* label;
        std::function<void()> call;
        QString message;
    };
    // A line feed or a carriage return would break the value out of its single line, so each is
    // refused, for add, update and addToPath alike.
    const std::vector<Refusal> refusals {
        { "add 9LIVES", [&] { files.add(".zshrc", "9LIVES", "1"); }, badName },
        { "update bad name", [&] { files.update(a, "A-B", "1"); }, badName },
        { "add line feed", [&] { files.add(".zshrc", "B", "1\n2"); }, badValue },
        { "update carriage return", [&] { files.update(a, "A", "1\r"); }, badValue },
        { "path with line feed", [&] { files.addToPath(".zshrc", "/a\nb"); }, badValue },
    };
    for (const Refusal& r : refusals) {
        try {
            r.call();
            ADD_FAILURE() << r.label << ": accepted";
        } catch (const EnvFormatError& e) {
            EXPECT_EQ(e.message(), r.message) << r.label;
        }
    }
    // Covers files of another shell, paths leading out of the home or through "..", a subfolder, a
    // .fish name with nothing before the suffix, and a fish file that is neither config.fish nor
    // in conf.d.
    for (const char* file : { ".kshrc", "../.zshrc", "sub/.zshrc", "", ".config/fish/conf.d/../x.fish",
             ".config/fish/conf.d/.fish", ".config/fish/other.fish" }) {
        try {
            files.add(QString::fromLatin1(file), "B", "1");
            ADD_FAILURE() << file << ": accepted";
        } catch (const EnvArgumentError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(file))) << e.what();
        }
    }
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), "export A=1\n");
    EXPECT_TRUE(backupNames().isEmpty());
    // "../.zshrc" would resolve to the folder above the home, so that place is checked as well.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral(".zshrc"))));
}

// The change has to be made at the far end of the chain: replacing .zshrc itself would turn the
// link into an ordinary file and leave the real one unchanged.
TEST_F(EnvStoreTest, SymbolicLinkStaysALinkAndItsTargetChanges)
{
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("dotfiles/zsh")));
    QFile target(path(QStringLiteral("dotfiles/zsh/rc")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("export A=1\n");
    target.close();
    ASSERT_TRUE(QFile::setPermissions(target.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // A relative link to a relative link.
    ASSERT_EQ(::symlink("zsh/rc", QFile::encodeName(path(QStringLiteral("dotfiles/rc"))).constData()), 0);
    // A relative link is resolved from its own folder, so .zshrc leads to dotfiles/rc and from
    // there to dotfiles/zsh/rc.
    ASSERT_EQ(::symlink("dotfiles/rc", QFile::encodeName(path(QStringLiteral(".zshrc"))).constData()), 0);

    files.setEnabled(only(QStringLiteral("A")), false);

    EXPECT_EQ(QFileInfo(path(QStringLiteral(".zshrc"))).symLinkTarget(), path(QStringLiteral("dotfiles/rc")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("dotfiles/rc"))).isSymLink());
    EXPECT_EQ(contents(target.fileName()), "# pellara-off: export A=1\n");
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(target.fileName()).constData(), &info), 0);
    // Owner read and write plus group read make 0640, which must survive the rewrite. The mask
    // drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    const QStringList copies = backupNames();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(contents(backups() + QLatin1Char('/') + copies.front()), "export A=1\n");
    // Only rc may remain here. The check is separate because strayFiles looks at the top of the
    // home and not in this folder.
    EXPECT_TRUE(QDir(path(QStringLiteral("dotfiles/zsh"))).entryList(QDir::Hidden | QDir::Files).size() == 1);
}

// The link names a file that does not exist yet in a folder that does. Adding a variable creates
// that file and keeps the link.
TEST_F(EnvStoreTest, DanglingLinkGetsItsTargetCreated)
{
    ASSERT_TRUE(QDir(home()).mkdir(QStringLiteral("dotfiles")));
    ASSERT_EQ(::symlink("dotfiles/zprofile", QFile::encodeName(path(QStringLiteral(".zprofile"))).constData()), 0);
    files.add(QStringLiteral(".zprofile"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral(".zprofile"))).isSymLink());
    EXPECT_EQ(contentsOf(QStringLiteral("dotfiles/zprofile")), "export A=1\n");
}

TEST_F(EnvStoreTest, BackupsArePrivateAndNamedByLocalTime)
{
    put(QStringLiteral(".zshrc"), "export A=1\n");
    ASSERT_TRUE(QFile::setPermissions(
        path(QStringLiteral(".zshrc")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ::umask(022);
    // With the umask at 022, plain creation would usually give 0755 for folders and 0644 for
    // files, so the modes 0700 and 0600 expected below have to be set on purpose. The two quick
    // changes must also get different backup names.
    files.setEnabled(only(QStringLiteral("A")), false);
    files.setEnabled(only(QStringLiteral("A")), true);

    // lstat does not follow links, so the mode is that of the entry itself.
    const auto modeOf = [](const QString& p) {
        struct stat info { };
        EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &info), 0) << p.toStdString();
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(home() + QStringLiteral("/.pellara-explorer")), 0700u);
    EXPECT_EQ(modeOf(backups()), 0700u);
    EXPECT_EQ(modeOf(path(QStringLiteral(".zshrc"))), 0644u);
    const QStringList copies = backupNames();
    ASSERT_EQ(copies.size(), 2);
    // The time ends in three digits of fraction, and three more are accepted.
    const QRegularExpression name(
        QStringLiteral("^\\.zshrc\\.\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.\\d{3}(\\d{3})?$"));
    for (const QString& copy : copies) {
        EXPECT_TRUE(name.match(copy).hasMatch()) << copy.toStdString();
        EXPECT_EQ(modeOf(backups() + QLatin1Char('/') + copy), 0600u);
    }
    QStringList contentsInOrder;
    for (const QString& copy : copies)
        contentsInOrder << QString::fromUtf8(contents(backups() + QLatin1Char('/') + copy));
    // Sorting by content makes the check independent of which backup's name comes first.
    contentsInOrder.sort();
    EXPECT_EQ(contentsInOrder, QStringList({ "# pellara-off: export A=1\n", "export A=1\n" }));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
}

struct BadBytesCase {
    const char* label;
    QByteArray bytes;
};

void PrintTo(const BadBytesCase& c, std::ostream* os)
{
    *os << c.label;
}

class EnvStoreBadBytes : public EnvStoreTest, public testing::WithParamInterface<BadBytesCase> { };

// Both read and add must refuse the file, even though add would only append a line: the whole
// content has to be valid UTF-8 before anything is written.
TEST_P(EnvStoreBadBytes, InvalidUtf8IsRefusedAndLeftAlone)
{
    const QByteArray latin1 = GetParam().bytes;
    put(QStringLiteral(".zshrc"), latin1);
    try {
        files.read();
        ADD_FAILURE() << "read accepted";
    } catch (const EnvFileError& e) {
        EXPECT_EQ(e.path(), path(QStringLiteral(".zshrc")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("UTF-8"))) << e.what();
    }
    try {
        files.add(QStringLiteral(".zshrc"), QStringLiteral("B"), QStringLiteral("1"));
        ADD_FAILURE() << "add accepted";
    } catch (const EnvFileError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("UTF-8"))) << e.what();
    }
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), latin1);
    EXPECT_TRUE(backupNames().isEmpty());
}

// In the first case the byte e3 announces two continuation bytes but a letter follows; in the
// second the file ends after a lead byte; the third uses a longer form than its character needs,
// which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(Files, EnvStoreBadBytes,
    testing::Values(BadBytesCase { "latin1", "export NOME=Jo\xe3o\n" },
        BadBytesCase { "incomplete_at_end", "export A=1\n# caf\xc3" },
        BadBytesCase { "overlong", "export A=\xc0\xaf\n" }),
    [](const testing::TestParamInfo<BadBytesCase>& info) { return std::string(info.param.label); });

// Writes past RLIMIT_FSIZE fail with EFBIG part-way through, as a full disk would.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process until the object is destroyed, so it should live no
    // longer than the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        // The default action of SIGXFSZ ends the process. It must be ignored before the limit
        // drops, so that an oversized write returns an error instead.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        // Only the soft limit changes; an ordinary user may raise it again up to the untouched
        // hard limit, which the destructor relies on.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _saved {};
    void (*_handler)(int) = nullptr;
};

TEST_F(EnvStoreTest, WriteFailingPartWayLeavesTheOriginalIntact)
{
    const QByteArray original = "export A=1\n# keep me\n";
    put(QStringLiteral(".zshrc"), original);
    // About one megabyte against a limit of 64 KiB, so the write is sure to fail after it has
    // begun.
    const QString huge = QStringLiteral("'") + QString(1 << 20, QLatin1Char('v')) + QStringLiteral("'");
    {
        FileSizeLimit limit(64 * 1024);
        try {
            files.add(QStringLiteral(".zshrc"), QStringLiteral("HUGE"), huge);
            ADD_FAILURE() << "write reported success";
        } catch (const EnvFileError& e) {
            // The error names the start-up file the user knows, not the temporary one being
            // written.
            EXPECT_EQ(e.path(), path(QStringLiteral(".zshrc")));
            EXPECT_FALSE(e.systemMessage().isEmpty());
        }
    }
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), original);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();

    // Without the limit the same change goes through.
    files.add(QStringLiteral(".zshrc"), QStringLiteral("HUGE"), huge);
    // The value comes back with its quotes, since the record keeps the shell text as it stands in
    // the file.
    EXPECT_EQ(only(QStringLiteral("HUGE")).value, huge);
}

TEST_F(EnvStoreTest, AKilledWritesTemporaryFileIsClearedByTheNextWrite)
{
    put(QStringLiteral(".zshrc"), "export A=1\n");
    // What a write killed before its rename leaves: ours, an hour old; a fresh one (a write under
    // way) and a look-alike of another pattern stay.
    const QString stale = path(QStringLiteral("..zshrc.pellara-k3j2h1"));
    const QString fresh = path(QStringLiteral("..zshrc.pellara-a1b2c3"));
    const QString other = path(QStringLiteral("..zshrc.pellara-notes.txt"));
    for (const QString& f : { stale, fresh, other })
        put(QFileInfo(f).fileName(), "export A=partial");
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    // Writing a file sets its time to now, so these two are dated back after their content is in
    // place. setFileTime needs an open file.
    for (const QString& f : { stale, other }) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    files.add(QStringLiteral(".zshrc"), QStringLiteral("B"), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    // Matches the pattern like the deleted one but is new, so age counts. The next file is old but
    // has another ending, so the name counts too.
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// In a writable folder a rename can replace a file that is itself read-only, so a refusal has to
// come from a check of the file's own permissions.
TEST_F(EnvStoreTest, ReadOnlyFileIsRefusedAndLeftIntact)
{
    const QByteArray original = "export A=1\n";
    put(QStringLiteral(".zshrc"), original);
    const QByteArray file = QFile::encodeName(path(QStringLiteral(".zshrc")));
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);
    // Root may write any file, so the change runs in a child that is an ordinary user
    // owning the folder (which stays writable) and the read-only file.
    const uid_t nobody = 65534;
    if (::geteuid() == 0) {
        // QTemporaryDir makes its folder accessible to the owner alone. 0711 lets the other user
        // pass through to the home without listing the root.
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0711), 0);
        ASSERT_EQ(::chown(QFile::encodeName(home()).constData(), nobody, nobody), 0);
        ASSERT_EQ(::chown(file.constData(), nobody, nobody), 0);
    }
    // The user switch happens in a child because it cannot be undone, and the parent still needs
    // its rights for cleaning up. The child leaves through _exit, which skips the destructors and
    // GoogleTest's own reporting.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group must change first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        try {
            files.add(QStringLiteral(".zshrc"), QStringLiteral("B"), QStringLiteral("2"));
            ::_exit(1);
        } catch (const EnvFileError& e) {
            ::_exit(e.systemMessage().isEmpty() ? 4 : 0);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: other error, 3: no user switch, 4: no reason";
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), original);
    EXPECT_TRUE(backupNames().isEmpty());
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
}

// Calls are queued, and an error travels in the future of the call that caused it.
TEST_F(EnvStoreTest, StoreRunsOperationsInOrderAndCarriesTheirErrors)
{
    EnvStore store(home(), backups());
    store.add(QStringLiteral(".zshrc"), QStringLiteral("A"), QStringLiteral("1"));
    store.addToPath(QStringLiteral(".zshrc"), QStringLiteral("/opt/bin"));
    // The two futures above are dropped without waiting. The read runs after both changes, so
    // waiting for its result is enough to see them.
    const QList<EnvVar> vars = store.read().result();
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(vars[0].name, QStringLiteral("A"));
    EXPECT_EQ(vars[1].value, QStringLiteral("'/opt/bin':\"$PATH\""));

    store.remove(vars[0]).waitForFinished();
    // The first removal moved the PATH line to index 0, so the same record now meets another text
    // there.
    QFuture<void> again = store.remove(vars[0]);
    try {
        again.waitForFinished();
        ADD_FAILURE() << "stale remove accepted";
    } catch (const EnvFormatError& e) {
        EXPECT_EQ(e.message(), stale);
    }
    QFuture<void> unknown = store.add(QStringLiteral(".kshrc"), QStringLiteral("A"), QStringLiteral("1"));
    // The add itself returned normally; its exception comes out when the future is waited for.
    EXPECT_THROW(unknown.waitForFinished(), EnvArgumentError);
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), "export PATH='/opt/bin':\"$PATH\"\n");
}

// HOME points to the test's folder only while forUser runs, so the store must settle its folders
// then. The later add still goes there although HOME has been restored.
TEST_F(EnvStoreTest, UserStoreLivesInTheSystemHome)
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home()));
    const auto store = EnvStore::forUser();
    qputenv("HOME", saved);
    EXPECT_EQ(store->home(), home());
    EXPECT_EQ(store->backupFolder(), backups());
    store->add(QStringLiteral(".zshrc"), QStringLiteral("A"), QStringLiteral("1")).waitForFinished();
    EXPECT_EQ(contentsOf(QStringLiteral(".zshrc")), "export A=1\n");
}

} // namespace

namespace {

// Switching every editable variable of a file off and on again gives back its bytes, and a
// line that sets several variables is refused and left as it was.
TEST_F(EnvStoreTest, EachShellsSyntaxComesBackByteForByte)
{
    // Mixes lines that can be switched with ones that must be left alone, such as several
    // variables on one export, unusual quoting and variables that are not exported.
    const struct {
        EnvShell shell;
        const char* file;
        QByteArray text;
    } cases[] = {
        { EnvShell::bash, ".bashrc",
            "# bash\nexport A=1 B=2\nexport C=\"$HOME/x\" # nota\nexport D='it'\\''s'\nexport E=$(go env GOPATH)\n"
            "PATH=/nao/exportada\nexport F=\\\"\n" },
        { EnvShell::fish, ".config/fish/config.fish",
            "# fish\nset -gx PATH $PATH /opt/x\nset -x EDITOR 'code -w'\nset --global --export L a b 'c d'\n"
            "fish_add_path /opt/bin\nset -g LOCAL 1\nset -gx T \"$HOME\"\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(c.file)).absolutePath()));
        put(c.file, c.text);
        const EnvFiles shellFiles(home(), backups(), c.shell);
        int changed = 0;
        // The records are read once and stay valid throughout, because each line is restored
        // before the next one is touched and no line is added or removed.
        for (const EnvVar& v : shellFiles.read()) {
            // read also returns the other shells' files, and .bashrc is still there when the fish
            // case runs.
            if (v.file != QLatin1String(c.file))
                continue;
            if (v.shared) {
                EXPECT_THROW(shellFiles.update(v, v.name, "0"), EnvFormatError) << v.name.toStdString();
                EXPECT_THROW(shellFiles.remove(v), EnvFormatError);
                continue;
            }
            if (!v.editable())
                continue;
            shellFiles.setEnabled(v, false);
            // Builds by hand the record that a new read would give for the line just switched off:
            // the marker in front of the old text. It has to match the file exactly, or the second
            // switch would be refused as stale.
            EnvVar off = v;
            off.text = envOffMarker + v.text;
            off.enabled = false;
            shellFiles.setEnabled(off, true);
            ++changed;
        }
        // The count keeps the byte comparison from passing just because nothing was switched.
        EXPECT_EQ(changed, c.shell == EnvShell::bash ? 2 : 5); // C and E; D has five quotes, F one
        EXPECT_EQ(contentsOf(c.file), c.text);
    }
}

// The choice follows the files present at each call, so one object gives new answers as files are
// added. If the login file sources .bashrc, new variables go to .bashrc, where both kinds of shell
// see them.
TEST_F(EnvStoreTest, NewBashVariablesGoWhereLoginAndInteractiveShellsReadThem)
{
    const EnvFiles bash(home(), backups(), EnvShell::bash);
    EXPECT_EQ(bash.targets().newVariableFile, ".bashrc"); // no login file: terminals read .bashrc
    put(".profile", "# ~/.profile\nif [ -f \"$HOME/.bashrc\" ]; then\n\t. \"$HOME/.bashrc\"\nfi\n");
    EXPECT_EQ(bash.targets().newVariableFile, ".bashrc");
    put(".bash_profile", "export A=1\n# . ~/.bashrc\n"); // read instead of .profile, and sources nothing
    EXPECT_EQ(bash.targets().newVariableFile, ".bash_profile");
    EXPECT_EQ(bash.targets().dialogFiles.front().first, ".bash_profile");
    put(".bash_profile", "source ~/.bashrc\n");
    EXPECT_EQ(bash.targets().pathFile, ".bashrc");

    // The file decides the syntax, not the login shell: a bash object writes fish lines here. Fish
    // escapes a quote inside single quotes with a backslash and separates the folders with spaces.
    bash.addToPath(".config/fish/config.fish", "/opt/it's");
    EXPECT_EQ(contentsOf(".config/fish/config.fish"), "set -gx PATH '/opt/it\\'s' $PATH\n");
    // Neither the file nor its folder conf.d exists at this point, so add has to create both.
    bash.add(".config/fish/conf.d/mine.fish", "EDITOR", "vim");
    EXPECT_EQ(contentsOf(".config/fish/conf.d/mine.fish"), "set -gx EDITOR vim\n");
}

} // namespace
