#pragma once
// The host's end of "tech.pellara.explorer/files": trash, erase, move, copy (and untrash, which
// puts a trashed item back and drops its .trashinfo). The caller installs the handler on
// its channel end, so this library needs nothing of App's channel registry:
//   MethodChannel(channels::files, MethodChannel::End::host).setMethodCallHandler(filesHandler());

#include "platform/method_result.h"

class QThreadPool;

namespace host {

// The work runs on `pool` (the global pool when null); replies come from its threads.
pellara::MethodHandler filesHandler(QThreadPool* pool = nullptr);

} // namespace host
