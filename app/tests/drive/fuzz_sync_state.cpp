// libFuzzer target: any state file loads without a crash; what the quick reader of written
// files takes, the general reader takes the same way; and what loads writes back to text
// that loads to the same state.
#include "drive/sync/sync_state.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pellara::drive::SyncState;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SyncState quick(QStringLiteral("/raiz"));
    if (quick._readWritten(bytes)) {
        SyncState general(QStringLiteral("/raiz"));
        general._readAny(bytes);
        if (general.stateJson() != quick.stateJson())
            std::abort();
    }
    SyncState state(QStringLiteral("/raiz"));
    state._read(bytes);
    const std::string written = state.stateJson();
    SyncState again(QStringLiteral("/raiz"));
    if (!again._readWritten(QByteArray::fromStdString(written)))
        std::abort(); // what this system writes, it reads quickly
    if (again.stateJson() != written)
        std::abort();
    return 0;
}
