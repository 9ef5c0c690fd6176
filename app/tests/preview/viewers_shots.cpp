// Pictures of the viewers for a look by eye: viewers_shots OUT [light|dark]. The text, CSV,
// masked and revealed .env viewers, the PDF reader, the image viewer zoomed in, and the
// details panel with an image and with a text file.
#include "../pdf/pdf_fixtures.h"
#include "details/widgets/details_pane.h"
#include "image_viewer/widgets/image_viewer_page.h"
#include "pdf/widgets/pdf_reader_page.h"
#include "preview/widgets/content_preview.h"
#include "preview/widgets/file_viewer.h"
#include "ui/theme.h"
#include "ui/viewer_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace pellara;

static FileEntry entryOf(const QString& path)
{
    const QFileInfo info(path);
    return { info.fileName(), path, info.isDir(), info.size(), info.lastModified() };
}

static void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    const bool dark = argc > 2 && QByteArray(argv[2]) == "dark";
    QDir().mkpath(out);
    Theme::instance().setDark(dark);
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("deploy.yml"));
    write(txt,
        "# Configuração do deploy\nname: explorer\nservices:\n  - name: api\n    image: \"pellara/api:1.4\"\n"
        "    ports:\n      - 8080:80\n  # comentário\n  - name: web\n    env: production\n");
    const QString csv = dir.filePath(QStringLiteral("vendas.csv"));
    write(csv,
        "mês;região;valor;observação\njaneiro;sul;1200;\"primeiro mês com uma observação bem longa que vai "
        "precisar quebrar em mais de uma linha e ainda continuar\"\nfevereiro;norte;980;\nmarço;leste;1430;ok\n");
    const QString env = dir.filePath(QStringLiteral(".env"));
    write(env,
        "# Banco de dados local\nDATABASE_URL=postgres://u:segredo@localhost/db\nexport API_KEY=abc123\n"
        "PORT=8080\n#nota\nMULTI=\"linha um\nlinha dois\"\n");
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    test::writePdf(pdf, 12);
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    test::bandsImage(QSize(1600, 1000)).save(png);
    const QString png2 = dir.filePath(QStringLiteral("outra.png"));
    test::bandsImage(QSize(400, 400)).save(png2);

    QWidget window;
    window.resize(1280, 780);
    auto* background = new QLabel(QStringLiteral("Pellara Explorer"), &window);
    background->setAlignment(Qt::AlignCenter);
    background->resize(window.size());
    window.show();
    const auto shot = [&](const QString& name, int waitMs = 300) {
        QTest::qWait(waitMs);
        window.grab().save(out + QLatin1Char('/') + name + suffix);
    };
    const auto closeAll = [] {
        for (ViewerDialog* d : ViewerDialog::stack())
            d->requestClose();
        QTest::qWait(50);
    };

    openFileViewer(&window, entryOf(txt));
    shot(QStringLiteral("viewer-yaml"));
    closeAll();
    openFileViewer(&window, entryOf(csv));
    shot(QStringLiteral("viewer-csv"));
    closeAll();
    ViewerDialog* envViewer = openFileViewer(&window, entryOf(env));
    shot(QStringLiteral("viewer-env-masked"));
    if (auto* preview = envViewer->content()->findChild<TextualPreview*>())
        preview->toggleValues();
    shot(QStringLiteral("viewer-env-revealed"));
    closeAll();
    ViewerDialog* reader = openFileViewer(&window, entryOf(pdf));
    shot(QStringLiteral("pdf-reader"), 800);
    if (auto* page = qobject_cast<PdfReaderPage*>(reader->content())) {
        page->_go(6);
        QTest::qWait(300);
        qInfo("after go %d", page->state().currentPage());
        page->_zoom(true);
        QTest::qWait(300);
        qInfo("after zoom %d", page->state().currentPage());
    }
    shot(QStringLiteral("pdf-reader-page6"), 800);
    closeAll();
    ViewerDialog* images = openImageViewer(&window, { entryOf(png), entryOf(png2) }, entryOf(png));
    QTest::qWait(400);
    if (auto* page = qobject_cast<ImageViewerPage*>(images->content())) {
        page->state().zoom(1.4);
        page->state().zoom(1.4);
    }
    shot(QStringLiteral("image-viewer-zoomed"));
    closeAll();

    // The details panel beside an empty area, as on the files page.
    background->hide();
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* pane = new DetailsPane;
    auto* side = new DetailsSide(pane);
    row->addWidget(side);
    const QList<FileEntry> listing { entryOf(png), entryOf(png2), entryOf(txt), entryOf(csv) };
    pane->setInput(entryOf(png), listing, QStringLiteral("fotos"), listing.size());
    shot(QStringLiteral("details-image"), 500);
    pane->setInput(entryOf(txt), listing, QStringLiteral("fotos"), listing.size());
    shot(QStringLiteral("details-text"), 500);
    pane->setInput(entryOf(pdf), listing, QStringLiteral("fotos"), listing.size());
    shot(QStringLiteral("details-pdf"), 800);
    pane->setInput(std::nullopt, listing, QStringLiteral("fotos"), listing.size());
    shot(QStringLiteral("details-folder"), 300);
    pane->setInput(entryOf(png), listing, QStringLiteral("fotos"), listing.size());
    QTest::qWait(400);
    if (ImagePreview* image = pane->imagePreview())
        QTest::mouseClick(image, Qt::LeftButton);
    shot(QStringLiteral("details-image-viewer"), 500);
    return 0;
}
