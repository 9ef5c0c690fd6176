#pragma once
// The picture of an item in the file views: the kind icon, drawn from the icon font in the
// kind's colour and cached per kind, colour and size.

#include "engine_client.h"

#include <QPixmap>

namespace pellara {

QPixmap kindPixmap(const FileEntry& entry, int size, qreal dpr);

}  // namespace pellara
