#pragma once
// The host's end of "tech.pellara.explorer/files": trash, move, copy (and untrash, which
// puts a trashed item back and drops its .trashinfo). Work runs on a background pool.

class QThreadPool;

namespace host {

// Installs the handler; the work runs on `pool` (the global pool when null).
void installFilesChannel(QThreadPool* pool = nullptr);

} // namespace host
