#include "files/widgets/file_icons.h"

#include "files/file_views.h"
#include "theme.h"
#include "widgets/material_icon.h"

namespace pellara {

QPixmap kindPixmap(const FileEntry& entry, int size, qreal dpr)
{
    const ColorScheme& c = Theme::instance().scheme();
    const bool dark = c.dark;
    switch (iconFor(entry)) {
    case FileIcon::folder:
        return materialPixmap(QStringLiteral("folder"), c.primary, size, dpr);
    case FileIcon::pdf:
        return materialPixmap(QStringLiteral("picture_as_pdf"), dark ? QColor(0xF2, 0x8B, 0x82) : QColor(0xC6, 0x28, 0x28),
                              size, dpr);
    case FileIcon::image:
        return materialPixmap(QStringLiteral("image"), dark ? QColor(0x80, 0xCB, 0xC4) : QColor(0x00, 0x79, 0x6B), size,
                              dpr);
    case FileIcon::archive:
        return materialPixmap(QStringLiteral("folder_zip"), dark ? QColor(0xCE, 0xB5, 0x8A) : QColor(0x8D, 0x6E, 0x3F),
                              size, dpr);
    case FileIcon::installer:
        return materialPixmap(QStringLiteral("install_desktop"),
                              dark ? QColor(0x9F, 0xA8, 0xDA) : QColor(0x39, 0x49, 0xAB), size, dpr);
    case FileIcon::document:
        break;
    }
    return materialPixmap(QStringLiteral("description"), c.onSurfaceVariant, size, dpr);
}

}  // namespace pellara
