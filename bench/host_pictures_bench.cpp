// Item pictures, measured against a peer in the same run:
//  icons   — a folder of 10,000 files of 20 kinds (plus folders and extension-less files)
//            drawn through QuickLook's icon cache over the real channel and host; counts the
//            host's icon requests and compares the time with asking the host once per file;
//  thumbs  — 100 photos of 12 megapixels: time per thumbnail when the decoder reduces the
//            picture while decoding, against a full decode followed by a scale.
// Prints one line per measure; host_pictures.sh runs it.
#include "files/quick_look.h"
#include "platform/channels.h"
#include "platform/method_channel.h"
#include "quicklook_channel.h"
#include "services/file_icons.h"
#include "services/thumbnails.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace pellara;

namespace {

QList<FileEntry> makeFolder(const QString& root, int folders, int bare)
{
    static const char* kinds[] = { "pdf", "png", "jpg", "txt", "md", "cpp", "h", "json", "zip", "tar", "gz", "mp3",
        "mp4", "html", "css", "js", "py", "rs", "svg", "csv" };
    QList<FileEntry> entries;
    auto add = [&](const QString& name, bool isDir) {
        FileEntry e;
        e.name = name;
        e.path = root + QLatin1Char('/') + name;
        e.isDir = isDir;
        entries << e;
        if (isDir)
            QDir().mkpath(e.path);
        else
            QFile(e.path).open(QIODevice::WriteOnly);
    };
    for (int i = 0; i < folders; ++i)
        add(QStringLiteral("pasta%1").arg(i), true);
    for (int i = 0; i < bare; ++i)
        add(QStringLiteral("LEIAME%1").arg(i), false);
    for (int i = 0; entries.size() < 10000; ++i)
        add(QStringLiteral("arquivo%1.%2").arg(i).arg(QLatin1String(kinds[i % 20])), false);
    return entries;
}

void benchIcons()
{
    QTemporaryDir dir;
    const int folders = 40, bare = 25;
    const QList<FileEntry> entries = makeFolder(dir.path(), folders, bare);
    QWidget window;
    host::QuickLookChannel channel(&window);
    // Count what reaches the host.
    int requests = 0;
    const MethodChannel hostEnd(channels::quicklook, MethodChannel::End::host);
    hostEnd.setMethodCallHandler([&](const QString& method, const QVariant& args, MethodReply reply) {
        ++requests;
        const QByteArray png = host::fileIconPng(args.toMap().value(QStringLiteral("path")).toString());
        reply(MethodResult::success(png.isEmpty() ? QVariant() : QVariant(png)));
        (void)method;
    });

    QElapsedTimer clock;
    clock.start();
    QList<QFuture<QByteArray>> pending;
    for (const FileEntry& e : entries)
        pending << QuickLook::icon(e);
    (void)QTest::qWaitFor(
        [&] { return std::all_of(pending.cbegin(), pending.cend(), [](auto& f) { return f.isFinished(); }); }, 120000);
    const double cached = clock.nsecsElapsed() / 1e6;

    // The peer: one host icon per file, timed on every tenth entry and scaled to all of them.
    clock.restart();
    for (qsizetype i = 0; i < entries.size(); i += 10)
        (void)host::fileIconPng(entries[i].path);
    const double perFile = clock.nsecsElapsed() / 1e6 * 10;
    std::printf("icons: %d pedidos ao host para %lld itens (limite %d = 20 tipos + %d pastas/sem extensão)\n", requests,
        qlonglong(entries.size()), 20 + folders + bare, folders + bare);
    std::printf("icons: com cache %.0f ms / um por arquivo (estimado) %.0f ms = razão %.3f\n", cached, perFile,
        cached / perFile);
}

void benchThumbnails(int photos)
{
    QTemporaryDir dir;
    std::fprintf(stderr, "gerando %d fotos de 12 MP…\n", photos);
    QImage base(4000, 3000, QImage::Format_RGB32);
    {
        QPainter painter(&base);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(40, 90, 160));
        gradient.setColorAt(1, QColor(220, 180, 90));
        painter.fillRect(base.rect(), gradient);
        QRandomGenerator random(7);
        for (int i = 0; i < 400; ++i) {
            painter.setBrush(QColor::fromRgb(random.generate()));
            painter.drawEllipse(
                QPoint(random.bounded(4000), random.bounded(3000)), random.bounded(20, 300), random.bounded(20, 300));
        }
    }
    QStringList files;
    for (int i = 0; i < photos; ++i) {
        const QString path = dir.filePath(QStringLiteral("foto%1.jpg").arg(i));
        QImage photo = base.copy();
        QPainter(&photo).fillRect(i * 30 % 3800, 100, 200, 200, Qt::white); // each one a little different
        photo.save(path, "JPEG", 88);
        files << path;
    }
    // Alternate the two, three rounds, keep the best round of each.
    double bestReduced = 1e300, bestFull = 1e300;
    for (int round = 0; round < 3; ++round) {
        for (const bool reduced : { true, false }) {
            QElapsedTimer clock;
            clock.start();
            for (const QString& path : files) {
                const QImage thumb = host::renderThumbnail(path, host::thumbnailEdge, reduced);
                if (thumb.width() != 256)
                    std::fprintf(stderr, "unexpected size %dx%d\n", thumb.width(), thumb.height());
            }
            const double perPhoto = clock.nsecsElapsed() / 1e6 / photos;
            (reduced ? bestReduced : bestFull) = std::min(reduced ? bestReduced : bestFull, perPhoto);
        }
    }
    std::printf("miniaturas: reduzida ao decodificar %.1f ms / decodificação inteira + escala %.1f ms = razão %.3f "
                "(meta ≤ 0,3)\n",
        bestReduced, bestFull, bestReduced / bestFull);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    host::ensureIconTheme();
    const int photos = argc > 1 ? std::atoi(argv[1]) : 100;
    benchIcons();
    benchThumbnails(photos);
    return 0;
}
