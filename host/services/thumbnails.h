#pragma once
// Content thumbnails through the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails/large, named by the MD5 of the file's URI). A cached PNG is
// used while its Thumb::URI and Thumb::MTime match the file; otherwise one is rendered
// (images decoded at reduced size, SVG, the first page of a PDF) and stored. Safe to call
// from any thread.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

namespace host {

// The edge of the "large" thumbnail size, in pixels.
inline constexpr int thumbnailEdge = 256;

// PNG bytes of the thumbnail of `path`, empty when none can be made.
QByteArray thumbnailPng(const QString& path);

// The tEXt/iTXt records of a PNG file (key → text), read up to its image data. QImageReader
// cannot be used for these: it splits keys such as "Thumb::URI" at the first colon.
QMap<QString, QString> pngTexts(const QString& file);

// The folder of the "large" thumbnails and the cache file for `path`.
QString thumbnailCacheFolder();
QString thumbnailCacheFile(const QString& path);

// Renders `path` to fit `edge` × `edge`; a null image when the file cannot be read.
// `reducedDecode` false decodes images whole and scales afterwards (kept for comparison).
QImage renderThumbnail(const QString& path, int edge = thumbnailEdge, bool reducedDecode = true);

} // namespace host
