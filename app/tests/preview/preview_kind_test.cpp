/*
 * Checks previewKindOf, which picks the kind of preview, or none, from a name and a folder flag.
 * The table goes through a FileEntry, while the last test uses the overload that takes the name
 * and the flag directly, with each listed text extension in both letter cases and a few near
 * misses. No file is written, so the answers cannot depend on content.
 */
#include "core/file_entry.h"
#include "preview/preview_kind.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace pellara;

namespace {

// An empty kind means that the entry has no preview.
struct KindCase {
    const char* name;
    bool isDir;
    std::optional<PreviewKind> kind;
};

// Folders are marked because ".env" appears in the table both as a file and as a folder.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name << (c.isDir ? " (folder)" : "");
}

class PreviewKindOf : public testing::TestWithParam<KindCase> { };

TEST_P(PreviewKindOf, DecidesFromTheName)
{
    const KindCase& c = GetParam();
    FileEntry entry;
    entry.name = QString::fromUtf8(c.name);
    // The path only completes the entry; nothing is created there.
    entry.path = QStringLiteral("/tmp/") + entry.name;
    entry.isDir = c.isDir;
    EXPECT_EQ(previewKindOf(entry), c.kind) << c.name;
}

// Shortens the table; it converts to the empty optional that KindCase holds.
constexpr auto none = std::nullopt;

// Some whole names count, such as Dockerfile and go.sum, but Dockerfile.dev gets none. Otherwise
// the part after the last dot decides: a.pdf.txt is text and a.txt.pdf is pdf, while "notes." and
// "csv" have no extension to go by. The env kind takes .env, .env.production and prod.env, but not
// .envrc. A folder gets none even when its name would fit.
INSTANTIATE_TEST_SUITE_P(Names, PreviewKindOf,
    testing::Values(KindCase { "Dockerfile", false, PreviewKind::text },
        KindCase { "LICENSE", false, PreviewKind::text }, KindCase { "go.sum", false, PreviewKind::text },
        KindCase { "go.mod", false, PreviewKind::text }, KindCase { "README", false, PreviewKind::text },
        KindCase { "Makefile", false, PreviewKind::text }, KindCase { "Dockerfile.dev", false, none },
        KindCase { ".env", false, PreviewKind::env }, KindCase { ".ENV.Local", false, PreviewKind::env },
        KindCase { ".env.production", false, PreviewKind::env }, KindCase { "prod.env", false, PreviewKind::env },
        KindCase { ".envrc", false, none }, KindCase { "x.txt", true, none }, KindCase { ".env", true, none },
        KindCase { "notes.", false, none }, KindCase { "archive.tar.gz", false, none },
        KindCase { "REPORT.PDF", false, PreviewKind::pdf }, KindCase { "data.csv", false, PreviewKind::csv },
        KindCase { "data.TSV", false, PreviewKind::csv }, KindCase { "README.md", false, PreviewKind::text },
        KindCase { ".gitignore", false, PreviewKind::text }, KindCase { ".dockerignore", false, PreviewKind::text },
        KindCase { ".editorconfig", false, PreviewKind::text }, KindCase { "Info.plist", false, PreviewKind::text },
        KindCase { "Cargo.lock", false, PreviewKind::text }, KindCase { "notes", false, none },
        KindCase { "photo.png", false, none }, KindCase { "", false, none }, KindCase { "csv", false, none },
        KindCase { "a.pdf.txt", false, PreviewKind::text }, KindCase { "a.txt.pdf", false, PreviewKind::pdf },
        KindCase { "relatório.JSON", false, PreviewKind::text }),
    [](const testing::TestParamInfo<KindCase>& info) {
        // The index keeps names apart when only punctuation differs and gives the empty name
        // something to show. The folder "x.txt" becomes x_txt_dir_12.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name + (info.param.isDir ? "_dir_" : "_") + std::to_string(info.index);
    });

TEST(PreviewKindOfExtensions, EveryListedExtensionIsTextAndNothingElse)
{
    const QStringList listed = QStringLiteral(
        "txt text md markdown log yaml yml json jsonl toml ini conf cfg properties xml html htm css scss js mjs ts "
        "tsx jsx dart go java kt py rb rs php c h cpp hpp m swift sh zsh bash sql gradle graphql graphqls lock "
        "gitignore dockerignore editorconfig plist")
                                   .split(QLatin1Char(' '));
    // Adjacent literals are joined without a separator, so each piece but the last ends in a
    // space. Losing one would fuse two extensions, and this count would fail.
    ASSERT_EQ(listed.size(), 50);
    for (const QString& x : listed) {
        // The "f." in front makes the word an extension, so a match on a whole file name cannot
        // answer for it.
        EXPECT_EQ(previewKindOf(QStringLiteral("f.") + x, false), PreviewKind::text) << x.toStdString();
        EXPECT_EQ(previewKindOf(QStringLiteral("F.") + x.toUpper(), false), PreviewKind::text) << x.toStdString();
    }
    // The extension must match as a whole: cc, mdx and yaml~ begin like listed ones and still get
    // no preview.
    for (const char* x : { "cc", "hh", "tex", "rtf", "svg", "yaml~", "mdx", "env2", "zip", "jpg" })
        EXPECT_EQ(previewKindOf(QStringLiteral("f.") + QLatin1String(x), false), std::nullopt) << x;
}

} // namespace
