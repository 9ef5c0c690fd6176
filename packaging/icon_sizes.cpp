// Scales the application's icon to the hicolor theme's sizes at build time:
//   icon_sizes ICON.png OUT_FOLDER NAME SIZE...
// writes OUT_FOLDER/SIZExSIZE/apps/NAME.png for each size.
#include <QDir>
#include <QImage>

#include <cstdio>

// Exit status 2 means bad arguments, 1 an image that could not be read or written. Files written
// before a failure stay in place.
int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("uso: icon_sizes ICONE.png PASTA NOME TAMANHO...\n", stderr);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "icon_sizes: não consegui ler %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so "abc" stops the run just as "-16" does.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0)
            return 2;
        // One arg fills both %2: folder "build" and size 48 give build/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        // Scaling from the source each time keeps losses from adding up.
        const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !scaled.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "icon_sizes: não consegui gravar em %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
