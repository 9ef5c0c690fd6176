// The content preview, its text and table views, and the viewer window, offscreen with
// files written by the tests.
#include "../pdf/pdf_fixtures.h"
#include "files/widgets/thumbnail.h"
#include "pdf/widgets/pdf_pages_canvas.h"
#include "preview/widgets/content_preview.h"
#include "preview/widgets/csv_table.h"
#include "preview/widgets/file_viewer.h"
#include "preview/widgets/text_lines.h"
#include "test_support.h"
#include "ui/elided_label.h"
#include "ui/tool_button.h"
#include "ui/viewer_bar.h"
#include "ui/viewer_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellara;

namespace {

class Preview : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    static FileEntry entryOf(const QString& path)
    {
        const QFileInfo info(path);
        return { info.fileName(), path, info.isDir(), info.size(), info.lastModified() };
    }
    // A textual preview once its read settled.
    TextualPreview* shown(ContentPreview& preview)
    {
        TextualPreview* t = preview.textual();
        EXPECT_TRUE(pellara::test::waitUntil([&] { return t->status() != TextualPreview::Status::reading; }, 10000));
        return t;
    }
    static QStringList rows(const TextLines* lines)
    {
        QStringList out;
        for (int i = 0; i < lines->lines().rowCount(); ++i)
            out << lines->lines().line(i);
        return out;
    }

    // Destroyed with the fixture, after the widgets that a test holds as locals, so the files
    // outlast the previews that show them.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Preview, TextLinesOneRowPerLineAndLongLinesCut)
{
    TextLines lines(
        QStringLiteral("a\n") + QString(5000, QLatin1Char('x')) + QStringLiteral("\n"), QStringLiteral("log.txt"));
    ASSERT_EQ(lines.lines().rowCount(), 3); // the final line feed gives an empty row
    EXPECT_EQ(lines.lines().line(1).size(), 2001);
    EXPECT_EQ(lines.lines().line(2), QString());
    EXPECT_FALSE(lines.lines().yaml());
    // The text is empty here, so the yaml flag can come only from the file name.
    EXPECT_TRUE(TextLines(QString(), QStringLiteral("x.yaml")).lines().yaml());
}

TEST_F(Preview, CsvTablePadsShortRowsAndBoundsWideOnes)
{
    CsvTable table({ { "a", "b" }, { "1", "2", "3", "4", "5" }, { "x", "y", "z" } });
    ASSERT_TRUE(table.table());
    // The longest row sets the width, not the first. Cell (0, 4) lies past the two fields of its
    // row and reads as an empty string.
    EXPECT_EQ(table.model()->columnCount(), 5);
    EXPECT_EQ(table.model()->cell(0, 4), QString());
    EXPECT_EQ(table.model()->cell(1, 4), QStringLiteral("5"));
    for (int c = 0; c < 5; ++c)
        EXPECT_LE(table.table()->columnWidth(c), 260);

    // Without rows there is no table at all, so table() is null and a label takes its place.
    CsvTable empty({});
    EXPECT_EQ(empty.table(), nullptr);
    EXPECT_EQ(empty.findChild<QLabel*>()->text(), QStringLiteral("Arquivo vazio"));

    // 10,000 columns: the parser's 40 fields per row are all the table holds.
    QByteArray wide;
    for (int i = 0; i < 10000; ++i)
        wide += "c" + QByteArray::number(i) + ",";
    ContentPreview preview(entryOf(write(QStringLiteral("largo.csv"), wide + "\n" + wide)), PreviewKind::csv);
    auto* view = qobject_cast<CsvTable*>(shown(preview)->contentView());
    // The cast gives null if some other view is shown, and ASSERT stops the test before the
    // pointer is used.
    ASSERT_TRUE(view && view->table());
    EXPECT_EQ(view->model()->columnCount(), 40);
    EXPECT_EQ(view->model()->rowCount(), 2);
}

TEST_F(Preview, EnvValuesStartHiddenAndTheRevealIsNotKept)
{
    const QString path = write(QStringLiteral(".env"), "# Banco local\nPORT=80\nSECRET=abc\n");
    {
        ContentPreview preview(entryOf(path), PreviewKind::env);
        TextualPreview* t = shown(preview);
        auto* lines = qobject_cast<TextLines*>(t->contentView());
        ASSERT_TRUE(lines);
        EXPECT_EQ(rows(lines),
            (QStringList { "# Banco local", QStringLiteral("PORT=••••••"), QStringLiteral("SECRET=••••••"), "" }));
        auto* reveal = qobject_cast<ToolButton*>(t->revealButton());
        ASSERT_TRUE(reveal);
        EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Mostrar valores"));
        QTest::mouseClick(reveal, Qt::LeftButton);
        lines = qobject_cast<TextLines*>(t->contentView());
        EXPECT_EQ(rows(lines), (QStringList { "# Banco local", "PORT=80", "SECRET=abc", "" }));
        EXPECT_EQ(t->revealButton()->accessibleName(), QStringLiteral("Esconder valores"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(t->findChildren<ToolButton*>().size(), 1); // the old button went
    }
    ContentPreview again(entryOf(path), PreviewKind::env);
    EXPECT_FALSE(shown(again)->valuesShown());
    EXPECT_EQ(rows(qobject_cast<TextLines*>(again.textual()->contentView())).at(1), QStringLiteral("PORT=••••••"));
}

TEST_F(Preview, AHugeEnvFileShowsItsHeadMasked)
{
    QByteArray env;
    for (int i = 0; i < 100000; ++i)
        env += "VAR_" + QByteArray::number(i) + "=valor-secreto-" + QByteArray::number(i) + "\n";
    ContentPreview preview(entryOf(write(QStringLiteral("prod.env"), env)), PreviewKind::env);
    TextualPreview* t = shown(preview);
    ASSERT_EQ(t->status(), TextualPreview::Status::shown);
    EXPECT_TRUE(t->truncatedNoteShown());
    auto* lines = qobject_cast<TextLines*>(t->contentView());
    ASSERT_TRUE(lines);
    EXPECT_LT(lines->lines().rowCount(), 100000);
    EXPECT_EQ(lines->lines().line(lines->lines().rowCount() - 1).right(6), QStringLiteral("••••••"));
}

TEST_F(Preview, UnreadableEmptyAndBinaryFiles)
{
    ContentPreview binary(entryOf(write(QStringLiteral("foto.txt"), QByteArray("PNG\0\0data", 9))), PreviewKind::text);
    EXPECT_EQ(shown(binary)->status(), TextualPreview::Status::unreadable);
    EXPECT_TRUE(binary.findChild<Thumbnail*>());

    FileEntry gone = entryOf(write(QStringLiteral("some.txt"), "x"));
    QFile::remove(gone.path);
    ContentPreview missing(gone, PreviewKind::text);
    EXPECT_EQ(shown(missing)->status(), TextualPreview::Status::unreadable);

    ContentPreview empty(entryOf(write(QStringLiteral("vazio.md"), "")), PreviewKind::text);
    EXPECT_EQ(shown(empty)->status(), TextualPreview::Status::empty);
    EXPECT_TRUE(empty.findChild<QLabel*>());
}

TEST_F(Preview, AFileThatChangesOrVanishesWhileShownIsReadAgain)
{
    const QString path = write(QStringLiteral("app.log"), "primeira\n");
    ContentPreview preview(entryOf(path), PreviewKind::text);
    TextualPreview* t = shown(preview);
    const auto firstRow = [&] {
        auto* lines = qobject_cast<TextLines*>(t->contentView());
        return lines ? lines->lines().line(0) : QString();
    };
    EXPECT_EQ(firstRow(), QStringLiteral("primeira"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("segunda\nmais\n");
    }
    EXPECT_TRUE(pellara::test::waitUntil([&] { return firstRow() == QStringLiteral("segunda"); }, 10000));
    QFile::remove(path);
    EXPECT_TRUE(pellara::test::waitUntil([&] { return t->status() == TextualPreview::Status::unreadable; }, 10000));
}

TEST_F(Preview, APdfPreviewNeverTakesTheFocus)
{
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    test::writePdf(path, 2);
    ContentPreview preview(entryOf(path), PreviewKind::pdf);
    ASSERT_TRUE(preview.pdfPages());
    const auto* view = preview.pdfPages()->findChild<PdfPagesCanvas*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(preview.key(),
        entryOf(path).path + "|" + QString::number(entryOf(path).modified.toMSecsSinceEpoch()) + "|"
            + QString::number(entryOf(path).size));
}

TEST_F(Preview, ViewerWindowClosesByEscapeClickOutsideAndItsButton)
{
    QWidget window;
    window.resize(1000, 700);
    auto* behind = new QPushButton(QStringLiteral("atrás"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const FileEntry text = entryOf(write(QStringLiteral("notas.txt"), "olá\n"));

    ViewerDialog* viewer = openFileViewer(&window, text);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(behind->isEnabled()); // the page behind is inert while the viewer is open
    auto* bar = viewer->findChild<ViewerBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title()->text(), QStringLiteral("notas.txt"));
    EXPECT_EQ(bar->height(), 46);
    ASSERT_TRUE(pellara::test::waitUntil([&] { return viewer->panelGeometry().width() == 1000 - 2 * 60; }, 2000));
    EXPECT_EQ(viewer->panelGeometry(), QRect(60, 42, 880, 616)); // 6 % margins
    QSignalSpy closed(viewer, &ViewerDialog::closed);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, viewer->panelGeometry().center());
    EXPECT_EQ(closed.count(), 0);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(behind->isEnabled());

    // Two stacked: Escape closes the top one only; the bar's close button the other.
    ViewerDialog* lower = openFileViewer(&window, text);
    ViewerDialog* upper = openFileViewer(&window, text);
    EXPECT_EQ(ViewerDialog::stack(), (QList<ViewerDialog*> { lower, upper }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : upper, Qt::Key_Escape);
    EXPECT_EQ(ViewerDialog::stack(), QList<ViewerDialog*> { lower });
    QTest::mouseClick(lower->findChild<ViewerBar*>()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(ViewerDialog::stack().isEmpty());
    EXPECT_TRUE(behind->isEnabled());
}
