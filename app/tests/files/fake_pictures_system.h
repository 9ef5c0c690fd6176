#pragma once
// Pictures and preview facilities whose icon, thumbnail and preview calls are recorded and answered by the
// test: each call gets a pending result that the test completes (or fails) later.

#include "core/async.h"
#include "platform/system_layer.h"

#include <QHash>
#include <QPromise>
#include <memory>

namespace pellara::test {

class FakePicturesSystem : public SystemPictures, public SystemPreview {
public:
    FakePicturesSystem() { setSystemFacilities({ .pictures = this, .preview = this }); }
    ~FakePicturesSystem() override { setSystemFacilities({}); }

    // Calls in order, as "icon:/path" / "thumbnail:/path".
    mutable QStringList calls;
    mutable QStringList previewPaths;
    mutable int previewIndex = -1;

    // Completes the oldest pending call for `call` ("icon:/p").
    void answer(const QString& call, const QByteArray& bytes)
    {
        auto promise = _pending.take(call);
        if (!promise)
            throw std::runtime_error("no pending call " + call.toStdString());
        promise->addResult(bytes);
        promise->finish();
    }
    void fail(const QString& call)
    {
        auto promise = _pending.take(call);
        if (!promise)
            throw std::runtime_error("no pending call " + call.toStdString());
        promise->setException(std::make_exception_ptr(AppError(QStringLiteral("falhou"))));
        promise->finish();
    }
    bool pending(const QString& call) const { return _pending.contains(call); }

    QFuture<QByteArray> icon(const QString& path) const override { return _record(QStringLiteral("icon:") + path); }
    QFuture<QByteArray> thumbnail(const QString& path) const override
    {
        return _record(QStringLiteral("thumbnail:") + path);
    }
    QFuture<void> preview(const QStringList& paths, int index) const override
    {
        previewPaths = paths;
        previewIndex = index;
        return readyFuture();
    }

    QFuture<void> airDrop(const QStringList&) const override { return readyFuture(); }

private:
    QFuture<QByteArray> _record(const QString& call) const
    {
        calls << call;
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        _pending.insert(call, promise);
        return promise->future();
    }
    mutable QHash<QString, std::shared_ptr<QPromise<QByteArray>>> _pending;
};

} // namespace pellara::test
