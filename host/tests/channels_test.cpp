// The channel protocol as the host answers it: a table of calls and answers.
#include "core/path_bytes.h"
#include "host_test_support.h"
#include "linux/preview_panel.h"
#include "opened_files.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "quicklook_channel.h"
#include "secret_reader.h"
#include "services/files_channel.h"

#include "../../app/tests/pdf/pdf_fixtures.h"
#include "pdf/widgets/pdf_pages_canvas.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "preview/env_mask.h"
#include "ui/theme.h"

#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>

#include <gtest/gtest.h>

#include <cstdio>

using host::test::Answer;
using host::test::call;
namespace channels = pellara::channels;

namespace {

// Sends method calls by channel name, as the app would, and compares the kind, code and result of
// each answer with what the protocol promises. The fixture installs the files handler and attaches
// the opened files before each test, while the preview channel and the secret reader are members,
// so every test gets its own pair. The list of opened files and the theme are shared by the whole
// process: a test that changes them has to leave them as it found them, or the next one starts
// from its leftovers.
class HostChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This channel object is a temporary that is gone after the statement, so the handler must
        // live on by channel name and end for the later calls to reach it.
        pellara::MethodChannel(pellara::channels::files, pellara::MethodChannel::End::host)
            .setMethodCallHandler(host::filesHandler());
        host::OpenedFiles::shared().attach();
    }
    // Declared before quickLook, which takes its address. Members are destroyed in reverse order,
    // so the window outlives the channel that points to it.
    QWidget window;
    host::QuickLookChannel quickLook { &window };
    // A time limit no test waits for: a keychain answer here comes from the Secret Service.
    host::SecretReader secrets { 3600 * 1000 };
};

// One call and the answer it must get. A row of kind notImplemented is checked by its kind alone;
// code and result are compared only for errors and values.
struct Row {
    QString channel;
    QString method;
    QVariant arguments;
    Answer::Kind kind;
    QString code; // for errors
    QVariant result; // for values
};

} // namespace

// Most rows send arguments that are missing, of the wrong type or not a map, because a handler
// must answer these too. Files answers them with a "file_op" error, preview with false, and icon
// and thumbnail with a null value.
TEST_F(HostChannels, ProtocolTable)
{
    // Nothing exists here, so even the trash and move rows have no file to change.
    const QString missing = QStringLiteral("/nonexistent/pellara/item");
    const QString airdropMessage = QStringLiteral("O AirDrop não está disponível para esses itens.");
    const QList<Row> rows = {
        { channels::files, "trash", QVariantMap { { "path", missing } }, Answer::error, "file_op", {} },
        { channels::files, "trash", QVariantMap {}, Answer::error, "file_op", {} },
        { channels::files, "trash", QVariantMap { { "path", 7 } }, Answer::error, "file_op", {} },
        { channels::files, "trash", QVariant(QStringLiteral("/x")), Answer::error, "file_op", {} },
        { channels::files, "move", QVariantMap { { "from", missing } }, Answer::error, "file_op", {} },
        { channels::files, "move", QVariantMap { { "from", missing }, { "to", missing + "2" } }, Answer::error,
            "file_op", {} },
        { channels::files, "copy", QVariantMap { { "to", missing } }, Answer::error, "file_op", {} },
        { channels::files, "copy", QVariantMap { { "from", missing }, { "to", missing + "2" } }, Answer::error,
            "file_op", {} },
        { channels::files, "rename", QVariantMap {}, Answer::notImplemented, {}, {} },
        { channels::quicklook, "preview", QVariantMap {}, Answer::value, {}, false },
        { channels::quicklook, "preview", QVariantMap { { "paths", QVariantList {} }, { "index", 0 } }, Answer::value,
            {}, false },
        { channels::quicklook, "preview", QVariantMap { { "paths", "/not/a/list" } }, Answer::value, {}, false },
        { channels::quicklook, "airdrop", QVariantMap {}, Answer::error, "airdrop", {} },
        { channels::quicklook, "airdrop", QVariantMap { { "paths", QVariantList { "/a" } } }, Answer::error, "airdrop",
            {} },
        { channels::quicklook, "icon", QVariantMap {}, Answer::value, {}, QVariant() },
        { channels::quicklook, "icon", QVariantMap { { "path", 3 } }, Answer::value, {}, QVariant() },
        { channels::quicklook, "thumbnail", QVariantMap {}, Answer::value, {}, QVariant() },
        { channels::quicklook, "thumbnail", QVariantMap { { "path", missing } }, Answer::value, {}, QVariant() },
        { channels::quicklook, "share", QVariantMap {}, Answer::notImplemented, {}, {} },
        { channels::keychain, "read", QVariantMap { { "key", "k" } }, Answer::notImplemented, {}, {} },
        { channels::keychain, "read", QVariant(), Answer::notImplemented, {}, {} },
        { channels::keychain, "write", QVariant(QStringLiteral("k")), Answer::notImplemented, {}, {} },
        { channels::open, "take", QVariant(), Answer::value, {}, QVariantList {} },
        { channels::open, "available", QVariant(), Answer::notImplemented, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.channel + " " + row.method + " " + row.arguments.toString()).toStdString());
        const Answer answer = call(row.channel, row.method, row.arguments);
        EXPECT_EQ(answer.kind, row.kind) << answer.message.toStdString();
        if (row.kind == Answer::error) {
            EXPECT_EQ(answer.code, row.code);
            // Every error needs a text to show; only the AirDrop wording is pinned exactly.
            EXPECT_FALSE(answer.message.isEmpty());
            if (row.code == QLatin1String("airdrop")) {
                EXPECT_EQ(answer.message, airdropMessage);
            }
        }
        // A null QVariant in the table is a real expectation: "no icon" is a successful answer
        // without a value, not an error.
        if (row.kind == Answer::value) {
            EXPECT_EQ(answer.result, row.result);
        }
    }
}

// The argument is a plain string here, and that is what gets the call as far as the secret lookup.
// In the table above, a map or no argument at all for the same method is answered as not
// implemented.
TEST_F(HostChannels, KeychainWithoutSecretServiceFailsPromptly)
{
    // DBUS_SESSION_BUS_ADDRESS points nowhere in this test executable, and the reader's time
    // limit is far beyond the wait for the answer: an answer is the service's absence.
    const Answer answer = call(channels::keychain, QStringLiteral("read"), QStringLiteral("pellara_session_token"));
    EXPECT_EQ(answer.kind, Answer::error);
    EXPECT_EQ(answer.code, QStringLiteral("keychain"));
    // Only the prefix is compared, so the detail after it is free to vary.
    EXPECT_TRUE(answer.message.startsWith(QStringLiteral("Chaveiro: "))) << answer.message.toStdString();
}

// Paths from separate add() calls queue up in order and duplicates stay: two calls with two paths
// and one give a list of three. The first take empties the queue, so the second gets an empty
// list.
TEST_F(HostChannels, OpenedFilesWaitUntilTaken)
{
    host::OpenedFiles::shared().add({ QStringLiteral("/a.pdf"), QStringLiteral("/b") });
    host::OpenedFiles::shared().add({ QStringLiteral("/a.pdf") });
    EXPECT_EQ(call(channels::open, QStringLiteral("take")).result, (QVariantList { "/a.pdf", "/b", "/a.pdf" }));
    EXPECT_EQ(call(channels::open, QStringLiteral("take")).result, QVariantList {});
}

TEST_F(HostChannels, IconsAreSquarePngsOfTheKind)
{
    QTemporaryDir dir;
    pellara::test::writeFile(dir.filePath("doc.pdf"), "%PDF-1.4\n");
    pellara::test::writeFile(dir.filePath("notes.txt"), "texto\n");
    QList<QImage> icons;
    for (const QString& path : { dir.path(), dir.filePath("doc.pdf"), dir.filePath("notes.txt") }) {
        const Answer answer = call(channels::quicklook, QStringLiteral("icon"), QVariantMap { { "path", path } });
        // The type is checked first because toByteArray() turns a null answer into empty bytes,
        // which would hide the difference between no icon and a bad one.
        ASSERT_EQ(answer.result.typeId(), QMetaType::QByteArray) << path.toStdString();
        const QByteArray png = answer.result.toByteArray();
        EXPECT_TRUE(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png, "PNG");
        EXPECT_EQ(image.size(), QSize(128, 128));
        // Two points are sampled, the centre and one 26 pixels below it. Their alphas are added,
        // so an icon with a hole at one of them still counts as drawn.
        EXPECT_GT(image.pixelColor(64, 64).alpha() + image.pixelColor(64, 90).alpha(), 0) << "an empty picture";
        icons << image;
    }
    EXPECT_NE(icons[0], icons[1]); // a folder and a PDF look different
    EXPECT_NE(icons[1], icons[2]);
}

TEST_F(HostChannels, PreviewClampsTheIndexAndPagesWithTheKeys)
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("a.png")));
    pellara::test::writeFile(dir.filePath("b.txt"), "linha\n");
    // Zero bytes under an unknown suffix are neither picture nor text, so this item must fall back
    // to the "file" kind.
    pellara::test::writeFile(dir.filePath("c.bin"), QByteArray(100, '\0'));
    const QVariantList paths = { dir.filePath("a.png"), dir.filePath("b.txt"), dir.filePath("c.bin") };

    // The index is a QVariant so that a case can send a value of the wrong type.
    struct Case {
        QVariant index;
        int shown;
        QString kind;
    };
    // With three paths the valid indexes are 0 to 2: 7 is cut to 2, -2 is raised to 0 and 1 stays.
    // The string "1" is not converted but counts as no index, which gives 0.
    const QList<Case> cases
        = { { 7, 2, "file" }, { -2, 0, "image" }, { 1, 1, "text" }, { QStringLiteral("1"), 0, "image" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index.toString().toStdString());
        EXPECT_EQ(call(channels::quicklook, "preview", QVariantMap { { "paths", paths }, { "index", c.index } }).result,
            QVariant(true));
        ASSERT_NE(quickLook.panel(), nullptr);
        EXPECT_EQ(quickLook.panel()->index(), c.shown);
        EXPECT_EQ(quickLook.panel()->currentKind(), c.kind);
        EXPECT_TRUE(quickLook.panel()->isVisible());
    }

    // The last case left the panel at index 0, so the first Right leads to 1. The pointer is used
    // again after the panel was hidden and another preview call made, so the channel has to keep
    // the same panel.
    host::PreviewPanel* panel = quickLook.panel();
    QTest::keyClick(panel, Qt::Key_Right);
    EXPECT_EQ(panel->index(), 1);
    QTest::keyClick(panel, Qt::Key_Right);
    QTest::keyClick(panel, Qt::Key_Right); // stays on the last
    EXPECT_EQ(panel->index(), 2);
    QTest::keyClick(panel, Qt::Key_Left);
    EXPECT_EQ(panel->index(), 1);
    QTest::keyClick(panel, Qt::Key_Space);
    EXPECT_FALSE(panel->isVisible());
    // Space has just hidden the panel; it is opened again so that Escape has something to close.
    call(channels::quicklook, "preview", QVariantMap { { "paths", paths }, { "index", 0 } });
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(HostChannels, PreviewPanelDrawsPdfsAtTheShownSizeAndShowsBrokenOnesAsFiles)
{
    QTemporaryDir dir;
    // 200,000 points a side, drawn at the width of the panel.
    pellara::test::writeFile(dir.filePath("gigante.pdf"),
        pellara::test::sharedPagesPdf(1, 1, QSizeF(200000, 200000), "0 0 1 rg 0 0 200000 200000 re f"));
    // It has a PDF header and a trailer but no page tree, so it looks like a PDF by name and first
    // bytes and fails only when it is opened.
    pellara::test::writeFile(dir.filePath("falsa.pdf"), "%PDF-1.7\n1 0 obj << /Type /Catalog >>\ntrailer\n%%EOF");
    call(channels::quicklook, "preview",
        QVariantMap {
            { "paths", QVariantList { dir.filePath("gigante.pdf"), dir.filePath("falsa.pdf") } }, { "index", 0 } });
    host::PreviewPanel* panel = quickLook.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->currentKind(), QStringLiteral("pdf"));
    ASSERT_TRUE(panel->pdfView());
    pellara::PdfPagesCanvas* canvas = panel->pdfView()->canvas();
    // Pages are drawn in the background, so the test waits until something has been drawn before
    // it looks at the size.
    ASSERT_TRUE(pellara::test::waitUntil([&] { return canvas->renders().largestDrawn() > 0; }, 20000));
    // The widget's size is in logical pixels; the ratio turns it into the device pixels that
    // renders are counted in.
    const QSizeF view = QSizeF(canvas->viewport()->size()) * canvas->viewport()->devicePixelRatioF();
    // The limit is an area with some room around the view. A view of 800 × 600 allows 1002 × 902 =
    // 903,804 pixels, while the page at its own size would take 40,000,000,000. That number does
    // not fit 32 bits, hence qint64.
    EXPECT_LE(canvas->renders().largestDrawn(), qint64(view.width() * 1.25 + 2) * qint64(view.height() * 1.5 + 2));

    panel->next();
    // Polled, because the failure to open the file may become known only after next() has
    // returned.
    EXPECT_TRUE(pellara::test::waitUntil([&] { return panel->currentKind() == QStringLiteral("file"); }, 20000))
        << panel->currentKind().toStdString();
}

TEST_F(HostChannels, PreviewPanelHidesEnvironmentValuesLikeTheApp)
{
    QTemporaryDir dir;
    pellara::test::writeFile(dir.filePath(".env"), "# chaves\nAPI_KEY=segredo123\nexport DB=postgres://u:senha@h\n");
    call(channels::quicklook, "preview",
        QVariantMap { { "paths", QVariantList { dir.filePath(".env") } }, { "index", 0 } });
    ASSERT_NE(quickLook.panel(), nullptr);
    ASSERT_EQ(quickLook.panel()->currentKind(), QStringLiteral("text"));
    const QString shown = quickLook.panel()->shownText();
    // Compares with the app's own masking, so the two cannot drift apart. The literal checks below
    // are still needed: if maskEnv let a value through, both sides here would be equal and wrong.
    EXPECT_EQ(
        shown, pellara::maskEnv(QStringLiteral("# chaves\nAPI_KEY=segredo123\nexport DB=postgres://u:senha@h\n")));
    EXPECT_FALSE(shown.contains(QStringLiteral("segredo123")));
    EXPECT_FALSE(shown.contains(QStringLiteral("senha")));
    EXPECT_TRUE(shown.contains(QStringLiteral("API_KEY=")));
}

TEST_F(HostChannels, PreviewPanelControlsFollowTheDarkTheme)
{
    QTemporaryDir dir;
    pellara::test::writeFile(dir.filePath("a.txt"), "a");
    // Set before the preview call, so that the panel is shown with the dark colours already in
    // force.
    pellara::Theme::instance().setDark(true);
    call(channels::quicklook, "preview",
        QVariantMap { { "paths", QVariantList { dir.filePath("a.txt") } }, { "index", 0 } });
    host::PreviewPanel* panel = quickLook.panel();
    ASSERT_NE(panel, nullptr);
    // Relative luminance as WCAG defines it: each sRGB channel is made linear and then weighted.
    // The weights add up to 1, so black gives 0 and white gives 1.
    auto luminance = [](QColor c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double back = luminance(pellara::Theme::instance().scheme().surfaceContainer);
    int checked = 0;
    for (QToolButton* button : panel->findChildren<QToolButton*>()) {
        // The close button is found by its accessible name, so a change to that text must be made
        // here as well.
        if (button->accessibleName() != QStringLiteral("Fechar (Esc)"))
            continue;
        const QImage image = button->icon().pixmap(20, 20).toImage();
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels at the edge of a stroke are partly transparent and blend with the
                // background, so their own colour says nothing about the contrast seen.
                if (c.alphaF() < 0.9)
                    continue;
                const double l = luminance(c);
                // The contrast ratio, lighter over darker, so it is never below 1. With a
                // background of luminance 0.01, a pixel of 0.22 gives 0.27 / 0.06 = 4.5, just
                // enough. The best pixel decides for the whole icon.
                best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
            }
        EXPECT_GE(best, 4.5);
        ++checked;
    }
    // Without this count, the test would pass with nothing checked if no button had the name.
    EXPECT_EQ(checked, 1) << "the close button was not found";
    // The theme is one object for the whole process; later tests expect the light one.
    pellara::Theme::instance().setDark(false);
}

// A name that is not UTF-8, as App sends it, previews its own file and not the look-alike.
TEST_F(HostChannels, PreviewReadsANameThatIsNotUtf8ByItsBytes)
{
    QTemporaryDir dir;
    const QByteArray folder = pellara::encodePath(dir.path());
    // These three bytes are U+FFFD in UTF-8, the character a lossy decoding puts in place of the
    // byte 0xFF. Reading "errado" would mean the name was changed on the way.
    pellara::test::writeFile(QString::fromUtf8(folder + "/nota-\xef\xbf\xbd.txt"), "errado\n");
    // Made with fopen because it takes the bytes of the name as they are.
    FILE* file = std::fopen(folder + "/nota-\xff.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("certo\n", file);
    std::fclose(file);
    // The form in which a path travels over the channel: a string that encodePath can turn back
    // into the same bytes.
    const QString odd = pellara::decodePath(folder + "/nota-\xff.txt");
    EXPECT_EQ(
        call(channels::quicklook, "preview", QVariantMap { { "paths", QVariantList { odd } }, { "index", 0 } }).result,
        QVariant(true));
    ASSERT_NE(quickLook.panel(), nullptr);
    EXPECT_EQ(quickLook.panel()->currentKind(), "text");
    EXPECT_EQ(quickLook.panel()->shownText(), "certo\n");
    // Removed by hand, since the temporary folder's own cleanup goes through Qt file names, which
    // cannot express this one.
    std::remove(folder + "/nota-\xff.txt");
}

// A plain TEST, without the fixture, so that no second preview channel is there to answer in place
// of this one.
TEST(HostChannelsWindow, PreviewWithoutTheWindowAnswersFalse)
{
    auto window = std::make_unique<QWidget>();
    host::QuickLookChannel quickLook(window.get());
    // The window goes first, the reverse of the order in the fixture. The channel must notice this
    // and answer false instead of using the dead pointer.
    window.reset();
    EXPECT_EQ(
        call(channels::quicklook, "preview", QVariantMap { { "paths", QVariantList { "/x" } }, { "index", 0 } }).result,
        QVariant(false));
}
