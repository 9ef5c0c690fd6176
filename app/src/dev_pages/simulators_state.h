#pragma once
// The simulators page's state: the Android virtual devices and system images of this
// account, and on macOS the developer tools' simulator runtimes, all from the engine; a
// device goes to the Trash and a runtime is deleted, each ending with a reload. One instance
// per engine client.

#include "core/latest_load.h"
#include "dev_pages/dev_records.h"

#include <QObject>

namespace pellara {

class SimulatorsState : public QObject {
    Q_OBJECT
public:
    explicit SimulatorsState(EngineClient& client, QObject* parent = nullptr);
    static SimulatorsState& of(EngineClient& client);

    // Whether the developer tools' runtimes are asked for: on macOS only (tests set it).
#ifdef Q_OS_MACOS
    static inline bool asksForRuntimes = true;
#else
    static inline bool asksForRuntimes = false;
#endif

    void open() { _reload(); }
    void _reload();

    LoadState state() const { return _load.state; }
    const QString& error() const { return _load.error; }
    const QList<SimRuntime>& runtimes() const { return _runtimes; }
    const AndroidInventory& android() const { return _android; }
    bool empty() const { return _runtimes.isEmpty() && _android.devices.isEmpty() && _android.images.isEmpty(); }

    static QString title(const SimRuntime& r);
    static QString subtitle(const SimRuntime& r);
    static QString confirmText(const SimRuntime& r);

    // "Android 14 (API 34)", or "API 99" for a level the table does not know.
    static QString androidVersion(const QString& apiLevel);
    // "Google Play", "Google APIs", "AOSP"… for an image's tag; the tag itself otherwise.
    static QString imageKind(const QString& tag);
    static QString subtitle(const AndroidDevice& d);
    static QString title(const AndroidImage& i);
    // Which devices use the image, by their shown names.
    QString subtitle(const AndroidImage& i) const;
    static QString confirmText(const AndroidDevice& d);

    // After the user confirmed: a failure is said; then the list is read again.
    QCoro::Task<> remove(SimRuntime runtime);
    // After the user confirmed: the device's folder and .ini go to the Trash; the outcome is
    // said, then the list is read again.
    QCoro::Task<> trash(AndroidDevice device);

Q_SIGNALS:
    void changed();
    void notice(const QString& text);

private:
    EngineClient& _client;
    LoadSlot _load;
    QList<SimRuntime> _runtimes;
    AndroidInventory _android;
};

} // namespace pellara
