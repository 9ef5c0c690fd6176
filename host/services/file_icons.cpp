/*
 * Finds a theme icon for a path and renders it to PNG bytes in memory. fileIconPng first makes
 * sure a usable theme is set, then kindIcon gathers icon names from specific to generic and takes
 * the first one the theme has. The result is painted onto a transparent square.
 */
#include "services/file_icons.h"

#include "services/exact_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

namespace host {

void ensureIconTheme()
{
    // Platforms without a desktop theme (offscreen, minimal) look only in the resources.
    QStringList searchPaths = QIcon::themeSearchPaths();
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/icons");
    folders << QStringLiteral("/usr/share/icons");
    bool added = false;
    for (const QString& folder : folders) {
        // This runs for every icon, and folders added by an earlier call are found here, so the
        // search paths are not set again.
        if (!searchPaths.contains(folder) && QFileInfo(folder).isDir()) {
            searchPaths << folder;
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(searchPaths);
    const QString adwaita = QStringLiteral("Adwaita");
    // hicolor is the base theme that others fall back to and usually lacks file type icons, so it
    // counts as no theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(adwaita);
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(adwaita);
}

namespace {

QIcon kindIcon(const QString& path)
{
    const std::optional<struct stat> st = statPath(path);
    QStringList names;
    if (st && S_ISDIR(st->st_mode)) {
        names << QStringLiteral("folder") << QStringLiteral("inode-directory");
    } else {
        // Only regular files are opened for their content: opening a FIFO for reading would block
        // until a writer appears. With a null file, mimeTypeOf goes by the name alone.
        const std::unique_ptr<QFile> file = st && S_ISREG(st->st_mode) ? openExact(path) : nullptr;
        const QMimeType mime = mimeTypeOf(path, file.get());
        names << mime.iconName() << mime.genericIconName();
        // Parent types widen the search: a source code type that derives from text/plain can still
        // get the plain text icon.
        for (const QString& parent : mime.allAncestors())
            names << QMimeDatabase().mimeTypeForName(parent).genericIconName();
        names << QStringLiteral("text-x-generic") << QStringLiteral("application-x-generic");
    }
    for (const QString& name : names) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

} // namespace

QByteArray fileIconPng(const QString& path, int size)
{
    if (path.isEmpty())
        return {};
    ensureIconTheme();
    const QIcon icon = kindIcon(path);
    if (icon.isNull())
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        icon.paint(&painter, QRect(0, 0, size, size));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace host
