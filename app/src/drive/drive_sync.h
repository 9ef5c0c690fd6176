#pragma once
// The one coordinator of the drive synchronisation: the drive folder, what the user keeps on
// disk and whether local changes go up, a five-minute timer, and the status the drive page
// shows. One run at a time: requests made during a run cause exactly one more run after it.
// A run sends local changes first (when uploads are on), then downloads. Without a saved
// session a run does nothing. A session that expires during a run signs out.

#include "drive/drive_records.h"
#include "drive/sync/upload_run.h"
#include "drive/sync_timer.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellara::drive {

enum class DiskStatus { onDisk, cloudOnly, downloading, off };

class DriveSync : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 300 * 1000;

    // What a coordinator reaches outside itself; tests replace each part.
    struct Services {
        QString accountsUrl;
        QString driveUrl;
        // The saved session token, none when signed out.
        std::function<QCoro::Task<std::optional<QString>>()> savedToken;
        // Forgets the session (the token and e-mail in the keychain).
        std::function<QCoro::Task<>()> signOut;
        std::function<std::unique_ptr<SyncTimer>()> makeTimer;
        static Services standard();
    };

    // The process-wide instance, made at first use, for home + "/PellaraDrive".
    static DriveSync& instance();
    DriveSync(QString root, Services services, QObject* parent = nullptr);
    ~DriveSync() override;

    // Starts the timer when there is none, then syncs.
    void start();
    // Drops the timer and ends a running sync at its next check.
    void stop();
    // Syncs now, or once more after the running sync.
    void syncNow();
    QCoro::Task<> _syncNow();

    DiskStatus statusOf(const DriveItem& item, bool parentOff) const;
    // Absolute path of the item's local copy when it is there now.
    std::optional<QString> localPath(const DriveItem& item) const;
    // Keeps (or stops keeping) a workspace or item on disk; unticking deletes nothing.
    void setKeep(const QString& id, bool keep);
    void setUpload(bool on);
    // What switching uploads on would send now; nothing is sent. DriveUnauthorized when
    // signed out.
    QCoro::Task<QList<UploadPlan>> previewUploads();

    const QString& root() const { return _root; }
    const QList<DriveWorkspace>& workspaces() const { return _workspaces; }
    const QStringList& offIds() const { return _offIds; }
    bool isOff(const QString& id) const { return _offIds.contains(id); }
    bool running() const { return _running; }
    bool timerActive() const { return _timer != nullptr; }
    int generation() const { return _generation; }
    int progressIndex() const { return _progressIndex; }
    int progressTotal() const { return _progressTotal; }
    const std::optional<QString>& currentPath() const { return _currentPath; }
    const std::optional<QString>& statusText() const { return _statusText; }
    bool uploadOn() const { return _uploadOn; }

    QCoro::Task<> _run();
    // The upload half: its text for the status (none when it had nothing to say), and what it
    // read and left unchanged, which the download then takes as it is.
    struct UploadOutcome {
        std::optional<QString> text;
        ReadAlready read;
    };
    QCoro::Task<UploadOutcome> _upload(QString token, int generation);
    // Reads the state off the UI thread into `paths`.
    QCoro::Task<> _loadPaths();
    QList<SyncWorkspace> _wanted() const;
    QString _offFile() const;
    QString _uploadFile() const;

Q_SIGNALS:
    // Any visible field changed.
    void changed();
    // One run ended (also one that found nobody signed in).
    void runFinished();
    // The service refused the session during a run; it has been signed out.
    void sessionExpired();

private:
    void _notify() { Q_EMIT changed(); }
    void _saveOff();
    QCoro::Task<> _expire();

    QString _root;
    Services _services;
    QNetworkAccessManager _http;
    QList<DriveWorkspace> _workspaces { DriveWorkspace::personal() };
    QStringList _offIds; // in insertion order, no repeats
    QHash<QString, QString> _paths; // item id → relative path
    std::unique_ptr<SyncTimer> _timer;
    bool _running = false;
    bool _rerun = false;
    int _generation = 0;
    int _progressIndex = 0;
    int _progressTotal = 0;
    std::optional<QString> _currentPath;
    std::optional<QString> _statusText;
    bool _uploadOn = false;
};

} // namespace pellara::drive
