#pragma once
// The latest of a series of loads into one place of a page's state. Starting a load makes the
// earlier ones stale; the result of a stale load, or of one that ends after its owner is
// gone, is dropped.

#include "core/async.h"
#include "core/load_state.h"

#include <QPointer>
#include <QString>

namespace pellara {

// Where the latest load of one thing stands. The owner sets `state` to pending (and says so)
// when it starts one; loadLatest records how it ended.
struct LoadSlot {
    LoadState state = LoadState::pending;
    QString error;
    quint64 generation = 0;

    // Makes every load under way stale without starting one.
    void drop() { ++generation; }
};

// Awaits `load` as the latest load of `slot`, a member of `owner`. When it is still the
// latest and `owner` lives: `apply(result)` (which may throw an AppError) and the state
// ready, or the error and failed; then `changed()`. Otherwise nothing is touched.
template <typename T, typename Apply, typename Changed>
QCoro::Task<> loadLatest(QObject* owner, LoadSlot& slot, QCoro::Task<T> load, Apply apply, Changed changed)
{
    QPointer guard(owner);
    const quint64 generation = ++slot.generation;
    try {
        T result = co_await load;
        if (!guard || generation != slot.generation)
            co_return;
        apply(std::move(result));
        slot.state = LoadState::ready;
    } catch (const AppError& e) {
        if (!guard || generation != slot.generation)
            co_return;
        slot.error = e.message();
        slot.state = LoadState::failed;
    }
    changed();
}

} // namespace pellara
