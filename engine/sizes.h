#pragma once
// The space browser's route: the size of each item of a folder, as `du -sxk` counts it,
// streamed one line per item as soon as that item is measured.

#include <httplib.h>

namespace engine {

// "/api/v1/sizes?path=FOLDER": 400 with the error body when the folder cannot be read;
// otherwise 200, application/x-ndjson, one {"name":…,"isDir":…,"size":…} line per item
// (`size` in bytes, whole KiB; `isDir` only for a real folder, never a link to one). Items
// that are not folders come first; folders follow as their walks end. Blank lines may come
// between them while the walk goes on (they let a client that went away stop it).
void handleSizes(const httplib::Request& req, httplib::Response& res);

} // namespace engine
