#pragma once
// The Docker page's state: Docker's usage and inventory from the engine (loaded together),
// and the prune and reset actions, each ending with a reload. One instance per engine
// client, so an action keeps going while the page is rebuilt.

#include "core/latest_load.h"
#include "dev_pages/dev_records.h"

#include <QObject>

namespace pellara {

class DockerState : public QObject {
    Q_OBJECT
public:
    explicit DockerState(EngineClient& client, QObject* parent = nullptr);
    static DockerState& of(EngineClient& client);

    // The page was built: load again.
    void open() { reload(); }
    void reload();

    LoadState state() const { return _load.state; }
    const QString& error() const { return _load.error; }
    const DockerUsage& usage() const { return _usage; }
    const DockerInventory& inventory() const { return _inventory; }

    // Texts of the rows.
    QString diskTitle() const;
    QString diskSubtitle() const;
    static QString categoryTitle(const DockerCategory& c);
    static QString categoryTrailing(const DockerCategory& c);
    static QString imageTitle(const DockerImage& i);
    bool canPrune() const { return _usage.daemonRunning; }
    bool canPruneBuildCache() const { return _usage.daemonRunning && _inventory.buildCacheBytes > 0; }
    // Docker Desktop's virtual disk exists: its row and "Apagar disco virtual" are shown.
    bool hasVirtualDisk() const { return !_usage.diskImagePath.isEmpty(); }
    // When the daemon does not answer: what the page says, and what to run about it.
    QString daemonDownTitle() const;
    QString daemonDownHint() const;
    // Words for "not installed" on this platform.
    static QString notInstalledText();

    // After the user confirmed; each ends with a notice and a reload.
    QCoro::Task<> prune();
    QCoro::Task<> reset();
    QCoro::Task<> pruneBuildCache();
    // Actions under way; more may be started meanwhile, each ending with its own reload.
    int running() const { return _running; }

Q_SIGNALS:
    void changed();
    void notice(const QString& text);

private:
    QCoro::Task<> _action(QString path, QByteArray body);

    EngineClient& _client;
    LoadSlot _load;
    DockerUsage _usage;
    DockerInventory _inventory;
    int _running = 0;
};

} // namespace pellara
