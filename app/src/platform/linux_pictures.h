#pragma once
// Pictures on Linux: the host's quicklook channel draws kind icons and thumbnails.

#include "platform/system_pictures.h"

namespace pellara {

class LinuxPictures final : public SystemPictures {
public:
    QFuture<QByteArray> icon(const QString& path) const override;
    QFuture<QByteArray> thumbnail(const QString& path) const override;
};

} // namespace pellara
