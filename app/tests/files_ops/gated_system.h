#pragma once
// The real files facility of the system layer with a gate on its calls (copy, move, trash,
// untrash): after a chosen number of calls has passed, the next ones wait until the test
// opens the gate, so a test can act in the middle of a multi-item operation, between two of
// its steps.

#include "core/async.h"
#include "platform/linux_files.h"
#include "platform/system_layer.h"

#include <QObject>
#include <QPromise>
#include <functional>
#include <memory>

namespace pellara::test {

class GatedFiles : public SystemFiles {
public:
    GatedFiles() { setSystemFacilities({ .files = this }); }
    ~GatedFiles() override { setSystemFacilities({}); }

    // The next `calls` calls pass; the ones after them wait.
    void holdAfter(int calls)
    {
        _open = false;
        _allowance = calls;
    }
    // Lets every waiting call through, and all later ones.
    void release()
    {
        _open = true;
        const auto waiting = std::exchange(_waiting, {});
        for (const std::function<void()>& start : waiting)
            start();
    }
    int waiting() const { return int(_waiting.size()); }

    QFuture<void> copy(const QString& from, const QString& to) const override
    {
        return _gate<void>([this, from, to] { return _real.copy(from, to); });
    }
    QFuture<void> move(const QString& from, const QString& to) const override
    {
        return _gate<void>([this, from, to] { return _real.move(from, to); });
    }
    QFuture<std::optional<QString>> trash(const QString& path) const override
    {
        return _gate<std::optional<QString>>([this, path] { return _real.trash(path); });
    }
    QFuture<void> untrash(const QString& trashedPath, const QString& to) const override
    {
        return _gate<void>([this, trashedPath, to] { return _real.untrash(trashedPath, to); });
    }
    QFuture<void> eraseFile(const QString& path) const override
    {
        return _gate<void>([this, path] { return _real.eraseFile(path); });
    }

private:
    template <typename T> QFuture<T> _gate(std::function<QFuture<T>()> call) const
    {
        if (_open || _allowance > 0) {
            --_allowance;
            return call();
        }
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        _waiting.append([this, call, promise] {
            whenFinished(call(), &_context, [promise](const QFuture<T>& done) {
                try {
                    if constexpr (std::is_void_v<T>)
                        resultOrError(done);
                    else
                        promise->addResult(resultOrError(done));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            });
        });
        return promise->future();
    }

    LinuxFiles _real;
    mutable bool _open = true;
    mutable int _allowance = 0;
    mutable QList<std::function<void()>> _waiting;
    mutable QObject _context;
};

} // namespace pellara::test
