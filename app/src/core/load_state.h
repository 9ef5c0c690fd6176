#pragma once
// Where a page's request stands: waiting, failed (with its error text kept beside), or done.

namespace pellara {

enum class LoadState { pending, failed, ready };

} // namespace pellara
