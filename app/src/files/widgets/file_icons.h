#pragma once
// How the file views draw an item's picture: the loaded image fitted into its square, or,
// while nothing has loaded and when nothing could be, the kind icon from the icon font at
// 80 % of the square (folders in the accent colour, other items in the secondary text colour),
// with a badge on links.

#include "core/file_entry.h"

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace pellara {

// Side of an item's picture in the columns view.
inline constexpr int columnIconSize = 20;

// The icon font glyph of the entry's kind (`iconFor`).
QString kindGlyph(const FileEntry& entry);
// Draws `picture` scaled to fit `square` (proportions kept, centred), or the kind icon when
// it is null; a link gets its badge over the bottom-left corner ("link", or "link_off" when
// broken).
void paintItemPicture(QPainter& painter, const QRect& square, const FileEntry& entry, const QImage& picture);

} // namespace pellara
