// libFuzzer target: any state file loads without a crash, and what loads writes back to text
// that loads to the same state.
#include "drive/sync/sync_state.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pellara::drive::SyncState;
    SyncState state(QStringLiteral("/raiz"));
    state._read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::string written = state.stateJson();
    SyncState again(QStringLiteral("/raiz"));
    again._read(QByteArray::fromStdString(written));
    if (again.stateJson() != written)
        std::abort();
    return 0;
}
