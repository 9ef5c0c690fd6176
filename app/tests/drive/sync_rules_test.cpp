// Names, decisions, reports and error texts of the sync, as tables.
#include "drive/drive_errors.h"
#include "drive/sync/decide.h"
#include "drive/sync/describe_error.h"
#include "drive/sync/names.h"
#include "drive/sync/reports.h"
#include "test_support.h"

#include <gtest/gtest.h>

using pellara::test::str;

using namespace pellara::drive;

namespace {

} // namespace

// Only what a Linux disk cannot hold in a name changes.
TEST(SyncNames, SafeName)
{
    // Only "/" and the NUL character are replaced inside a name, each by "_". An empty name, "."
    // and ".." become "_", while "..." stays as it is. ".pellara" gets a "_" in front in either
    // case shown, which keeps it apart from the folder where the sync holds its own state. Colons,
    // backslashes, blanks and a byte order mark pass through unchanged.
    const std::pair<QString, QString> cases[] = {
        { "a/b:c", "a_b:c" },
        { "a/b/c", "a_b_c" },
        { "  ", "  " },
        { "..", "_" },
        { ".", "_" },
        { "", "_" },
        { "...", "..." },
        { ".PELLARA", "_.PELLARA" },
        { ".pellara", "_.pellara" },
        { "\t", "\t" },
        { QString("a") + QChar(0) + "b", "a_b" },
        { "back\\slash", "back\\slash" },
        { "nota:1.txt", "nota:1.txt" },
        { QString(QChar(0xFEFF)) + " nota " + QChar(0x00A0), QString(QChar(0xFEFF)) + " nota " + QChar(0x00A0) },
        { "Relatório.pdf", "Relatório.pdf" },
        { ".bashrc", ".bashrc" },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(str(safeName(name)), str(expected)) << str(name);
}

TEST(SyncNames, LimitKeepsShortExtensionsAndCutsAtCodePoints)
{
    // 296 letters and ".pdf" make 300 bytes, more than a name may hold, so the base loses 100
    // letters: 196 of them and the four bytes of ".pdf" give the 200 below.
    const QString longBase(296, QLatin1Char('a'));
    const QString kept = _limit(longBase + ".pdf");
    EXPECT_EQ(kept.toUtf8().size(), 200);
    EXPECT_TRUE(kept.endsWith(".pdf"));

    // A two-byte character that would cross the limit goes whole: 199 bytes.
    const QString accented = QString(195, QLatin1Char('b')) + QString(60, QChar(0x00E9)) + ".pdf";
    // The extension takes 4 of the 200 bytes, which leaves 196 for the base. The 195 letters fit,
    // and the one byte left cannot hold a two-byte "é", so the name ends at 195 + 4 = 199.
    const QString cut = _limit(accented);
    EXPECT_EQ(cut.toUtf8().size(), 199);
    EXPECT_EQ(cut, QString(195, QLatin1Char('b')) + ".pdf");

    // A four-byte character is never split.
    QString emoji = QString(197, QLatin1Char('c'));
    // There is no extension here: 197 letters and 20 four-byte characters make 277 bytes. After
    // the letters 3 bytes remain, too few for one more character.
    for (int i = 0; i < 20; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString noSplit = _limit(emoji);
    EXPECT_EQ(noSplit.toUtf8().size(), 197);
    // QString holds such a character as two surrogates. A cut between them would leave a lone high
    // surrogate at the end, which no longer encodes to valid UTF-8.
    EXPECT_FALSE(noSplit.back().isHighSurrogate());

    // With its dot the extension is 30 bytes long, too long to be kept as one. The name is cut as
    // plain text from the end, so the 200 bytes left are all from the base.
    const QString longExtension = QString(280, QLatin1Char('d')) + "." + QString(29, QLatin1Char('e'));
    const QString dropped = _limit(longExtension);
    EXPECT_EQ(dropped.toUtf8().size(), 200);
    EXPECT_EQ(dropped, QString(200, QLatin1Char('d')));

    EXPECT_EQ(str(_limit("curto.txt")), "curto.txt");
    // A name this disk can hold stays whole, up to 255 bytes.
    const QString longest = QString(251, QLatin1Char('f')) + ".txt";
    EXPECT_EQ(_limit(longest), longest);
    // One byte more makes 256, and the cut then goes down to 200, not to 255.
    EXPECT_EQ(_limit(longest + "x").toUtf8().size(), 200);
    // A 1,000-byte name through safeName.
    EXPECT_EQ(safeName(QString(1000, QLatin1Char('x'))).toUtf8().size(), 200);
}

TEST(SyncNames, SplitExtension)
{
    // The split is at the last dot, and the dot goes with the extension, so base and extension
    // joined give the name back. A dot that opens the name starts no extension, while a dot at the
    // end is one by itself.
    const std::tuple<QString, QString, QString> cases[] = {
        { ".bashrc", ".bashrc", "" },
        { "archive.tar.gz", "archive.tar", ".gz" },
        { "LEIAME", "LEIAME", "" },
        { "ponto.", "ponto", "." },
    };
    for (const auto& [name, base, extension] : cases) {
        const auto [b, e] = splitExtension(name);
        EXPECT_EQ(str(b), str(base));
        EXPECT_EQ(str(e), str(extension));
    }
}

TEST(SyncNames, UniqueNameCountsPastTakenNamesExactly)
{
    // uniqueName adds each name it returns to this set, so the calls below depend on their order.
    // "Foto.JPG" differs from "foto.jpg" by case and is free the first time; the same request then
    // finds its own earlier results and counts on to 2 and 3.
    QSet<QString> taken { "foto.jpg" };
    EXPECT_EQ(str(uniqueName("Foto.JPG", taken)), "Foto.JPG"); // another name on this disk
    EXPECT_EQ(str(uniqueName("Foto.JPG", taken)), "Foto (2).JPG");
    EXPECT_EQ(str(uniqueName("Foto.JPG", taken)), "Foto (3).JPG");
    EXPECT_TRUE(taken.contains("Foto (2).JPG"));
    EXPECT_TRUE(taken.contains("Foto (3).JPG"));
    EXPECT_EQ(str(uniqueName("novo", taken)), "novo");
    // A numbered form of a long name still fits a file name.
    const QString longest = QString(251, QLatin1Char('g')) + ".txt";
    QSet<QString> full { longest };
    // The name already fills 255 bytes, so the four of " (2)" fit only if the base gets shorter.
    // isFormOf must still recognise the result as a form of the full name, although its base is no
    // longer the same.
    const QString second = uniqueName(longest, full);
    EXPECT_LE(second.toUtf8().size(), 255);
    EXPECT_TRUE(second.endsWith(" (2).txt"));
    EXPECT_TRUE(isFormOf(second, longest));
}

TEST(SyncNames, NumberedFormsOfAName)
{
    // A form is the name itself or its base followed by a number from 2 up, without leading zeros,
    // and the same extension. Case counts. "a (2).txt" is a form of "a.txt" and also a name in its
    // own right, with "a (2) (3).txt" as a form of it.
    const std::tuple<QString, QString, bool> cases[] = {
        { "a.txt", "a.txt", true },
        { "a (2).txt", "a.txt", true },
        { "a (17).txt", "a.txt", true },
        { "a (1).txt", "a.txt", false },
        { "a (02).txt", "a.txt", false },
        { "a (x).txt", "a.txt", false },
        { "a (2).txt", "a (2).txt", true },
        { "a (2) (3).txt", "a (2).txt", true },
        { "b (2).txt", "a.txt", false },
        { "A (2).txt", "a.txt", false },
        { "LEIAME (2)", "LEIAME", true },
        { "a (2).md", "a.txt", false },
    };
    for (const auto& [segment, name, form] : cases)
        EXPECT_EQ(isFormOf(segment, name), form) << str(segment) << " of " << str(name);
}

TEST(SyncNames, CloudCopyPath)
{
    // The label goes before the extension and the folder stays the same. The first copy carries no
    // number; the number is written from 2 on.
    EXPECT_EQ(str(cloudCopyPath("Notas/plano.pdf", 2)), "Notas/plano (versão da nuvem 2).pdf");
    EXPECT_EQ(str(cloudCopyPath("Notas/plano.pdf", 1)), "Notas/plano (versão da nuvem).pdf");
    EXPECT_EQ(str(cloudCopyPath("Notas/LEIAME", 1)), "Notas/LEIAME (versão da nuvem)");
    EXPECT_EQ(str(cloudCopyPath("topo.txt", 3)), "topo (versão da nuvem 3).txt");
    // A long name's copy still fits a file name.
    const QString copy = cloudCopyPath("W/" + QString(250, QChar(0x00E9)) + ".txt", 2);
    // The 250 accented letters alone take 500 bytes, so the base must be cut to make room for the
    // label. mid(2) drops "W/", because the limit is for one name and not for the whole path.
    EXPECT_LE(copy.mid(2).toUtf8().size(), 255);
    EXPECT_TRUE(copy.endsWith(" (versão da nuvem 2).txt"));
}

TEST(SyncDecide, EveryRow)
{
    using O = std::optional<QString>;
    // "known" is the checksum both sides last agreed on, absent without an entry. An empty "cloud"
    // means the cloud gave no checksum. "local" is absent when nothing is at the path, and
    // notAFile when a folder is there.
    struct Case {
        O known;
        QString cloud;
        O local;
        SyncAction expected;
    };
    // A side has changed when its checksum differs from the known one. With "k" known, cloud "c"
    // and local "k" is a change there only, so update; cloud "k" and local "l" is one here only,
    // so the edit stays; "c" and "l" is a conflict. Equal sides are up to date whatever was known.
    // An empty cloud checksum counts as changed, so it gives update or conflict here.
    const Case cases[] = {
        { O("k"), "c", std::nullopt, SyncAction::download }, // 1
        { std::nullopt, "c", std::nullopt, SyncAction::download }, // 1 without entry
        { O("k"), "c", O("c"), SyncAction::upToDate }, // 2
        { std::nullopt, "c", O("c"), SyncAction::upToDate }, // 2 adopts without entry
        { std::nullopt, "c", O("l"), SyncAction::conflict }, // 3
        { std::nullopt, "", O("l"), SyncAction::conflict }, // 3: no checksum, no entry
        { O("k"), "c", O("k"), SyncAction::update }, // 4
        { O("k"), "", O("k"), SyncAction::update }, // 4 without cloud checksum
        { O("k"), "k", O("l"), SyncAction::keepLocalEdit }, // 5
        { O("k"), "c", O("l"), SyncAction::conflict }, // 6
        { O("k"), "", O("l"), SyncAction::conflict }, // 6 without cloud checksum
        { O("k"), "c", O(notAFile), SyncAction::conflict }, // a folder where the file was
        { O("k"), "k", O(notAFile), SyncAction::keepLocalEdit },
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(decide(c.known, c.cloud, c.local)), int(c.expected))
            << str(c.known.value_or("none")) << " " << str(c.cloud) << " " << str(c.local.value_or("none"));
}

// What is known of a cloud item's content: its checksum; without one, the agreed checksum
// while the item keeps the agreed size and time of change (an older entry: the size).
TEST(SyncDecide, AnItemWithoutChecksumIsKnownByItsSizeAndTime)
{
    // The values after the checksum are the local size and time, then the cloud's size and time.
    // The older entry has -1 for the last two, so only the local size, 4, is left to compare with
    // the cloud's.
    const SyncEntry agreed { "i1", "personal", "k", 4, 100, 4, 5000 };
    const SyncEntry older { "i1", "personal", "k", 4, 100, -1, -1 };
    const auto file = [](QString id, QString checksum, qint64 size, qint64 modified) {
        return CloudFile { "personal", id, "W/a.txt", checksum, size, false, modified };
    };
    struct Case {
        const char* name;
        const SyncEntry* entry;
        CloudFile cloud;
        QString known;
    };
    // An empty answer means the content cannot be taken as known, and the table of decide above
    // treats an empty checksum as a change. The time is compared only if the entry holds one: 6000
    // against 5000 gives "", while the older entry still gives "k" at 7000.
    const Case cases[] = {
        { "checksum given", &agreed, file("i1", "c", 4, 5000), "c" },
        { "same size and time", &agreed, file("i1", "", 4, 5000), "k" },
        { "changed there, same size", &agreed, file("i1", "", 4, 6000), "" },
        { "other size", &agreed, file("i1", "", 5, 5000), "" },
        { "another item", &agreed, file("i2", "", 4, 5000), "" },
        { "no entry", nullptr, file("i1", "", 4, 5000), "" },
        { "older entry, same size", &older, file("i1", "", 4, 7000), "k" },
        { "older entry, other size", &older, file("i1", "", 3, 7000), "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(knownCloudSum(c.entry, c.cloud)), str(c.known)) << c.name;
    // A checksum from the cloud outranks size and time. "c" is a change although both of those
    // match, and "k" is none although size 9 and time 1 do not.
    EXPECT_FALSE(cloudUnchanged(agreed, file("i1", "c", 4, 5000)));
    EXPECT_TRUE(cloudUnchanged(agreed, file("i1", "k", 9, 1)));
}

TEST(SyncReports, Summaries)
{
    SyncReport empty;
    EXPECT_EQ(str(empty.summary()), "Download da nuvem concluído: nenhum arquivo para baixar");

    // Each count that is not zero adds one part, in a fixed order. The lists are shown by their
    // length, so the two local edits read as "2 alterado(s)".
    SyncReport full;
    full.downloaded = 2;
    full.moved = 1;
    full.alreadyThere = 3;
    full.conflicts = { "a" };
    full.localEdits = { "b", "c" };
    full.outsideCloud = { "d" };
    full.forbidden = { "Equipe" };
    EXPECT_EQ(str(full.summary()),
        "Download da nuvem concluído: 2 baixado(s), 1 movido(s), 3 já na pasta, 1 em conflito, "
        "2 alterado(s) só aqui (não enviados), 1 fora da nuvem (mantidos aqui), 1 workspace(s) sem acesso");
    full.failures = { "x: falhou" };
    EXPECT_TRUE(full.failed());
    EXPECT_TRUE(full.summary().startsWith("Sincronização incompleta: "));
    EXPECT_TRUE(full.summary().contains("1 falha(s), 1 workspace"));
    // The failure is still in the report, yet being stopped takes precedence in the opening words.
    full.stopped = true;
    EXPECT_TRUE(full.summary().startsWith("Sincronização interrompida: "));

    UploadReport upload;
    // With nothing sent the upload summary is empty, unlike the download one, which always says
    // something.
    EXPECT_EQ(str(upload.summary()), "");
    upload.sent = 2;
    upload.renamed = 1;
    // Both failures are counted, but only the first is quoted in the summary.
    upload.failures = { "a.txt: sem espaço no Drive", "b.txt: outra" };
    EXPECT_EQ(str(upload.summary()),
        "2 enviado(s), 1 renomeado(s) na nuvem, 2 falha(s) ao enviar: a.txt: sem espaço no Drive");
    upload.updated = 4;
    EXPECT_TRUE(upload.summary().contains("4 atualizado(s) na nuvem"));
}

TEST(SyncErrors, DescribeAndTextForm)
{
    using pellara::AppError;
    // The path given to the error does not appear in the text. The system's own message follows in
    // parentheses only when there is one, as in the next case.
    EXPECT_EQ(str(describeError(FileSystemError("já existe algo que não é uma pasta", "/r/A"))),
        "já existe algo que não é uma pasta");
    EXPECT_EQ(
        str(describeError(FileSystemError("não foi possível gravar o arquivo", "/r/x", "No space left on device"))),
        "não foi possível gravar o arquivo (No space left on device)");
    EXPECT_EQ(str(describeError(FormatError("o conteúdo baixado não confere com o da nuvem"))),
        "o conteúdo baixado não confere com o da nuvem");
    EXPECT_EQ(str(describeError(TimeoutError())), "o servidor demorou demais");
    EXPECT_EQ(str(describeError(AppError("o servidor respondeu 500"))), "o servidor respondeu 500");
    EXPECT_EQ(str(describeError(HttpStatusError(500, "o servidor respondeu 500"))), "o servidor respondeu 500");
    EXPECT_EQ(str(describeError(DriveUnauthorized())), "Sessão expirada. Entre novamente.");
    EXPECT_FALSE(describeError(WorkspaceForbidden()).isEmpty());

    // textForm puts "Exception: " before the message of a plain AppError, while an expired session
    // gives the same sentence as describeError.
    EXPECT_EQ(str(textForm(AppError("Login cancelado."))), "Exception: Login cancelado.");
    EXPECT_EQ(str(textForm(DriveUnauthorized())), "Sessão expirada. Entre novamente.");
    EXPECT_TRUE(textForm(FileSystemError("m", "/p", "os")).contains("m"));
    EXPECT_TRUE(textForm(FormatError("ruim")).contains("ruim"));
}
