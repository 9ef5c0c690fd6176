#pragma once
// What the drive page shows and does, apart from its widgets: the session (restored, signing
// in, signed out), the chosen workspace, the folder being browsed and its listing, opening a
// PDF and the check before uploads are switched on. One per process, so a sign-in started on
// the page goes on when the page is rebuilt or goes away.

#include "drive/drive_account.h"
#include "drive/drive_client.h"
#include "drive/drive_sync.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pellara::drive {

class DrivePageState : public QObject {
    Q_OBJECT
public:
    struct Options {
        DriveSync* sync = nullptr; // default: the process-wide one
        std::function<std::shared_ptr<DriveAccount>()> makeAccount; // default: SsoAccount
        QString driveUrl; // default: the build setting
    };
    enum class Listing { none, pending, failed, done };

    // The process-wide instance, made at first use; lives until the process ends.
    static DrivePageState& instance();
    explicit DrivePageState(Options options, QObject* parent = nullptr);
    // Cancels a login still waiting for the browser.
    ~DrivePageState() override;

    DriveSync& sync() const { return _sync; }
    // "waiting", "restoring", "signedIn" or "signedOut".
    QString face() const;
    bool waitingBrowser() const { return _waitingBrowser; }
    bool restoring() const { return _restoring; }
    bool signedIn() const { return _client != nullptr; }
    bool checkingUploads() const { return _checkingUploads; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<QString>& email() const { return _email; }
    const DriveWorkspace& workspace() const { return _workspace; }
    const QList<DriveItem>& path() const { return _path; }
    Listing listing() const { return _listing; }
    bool listingReady() const { return _listing == Listing::done || _listing == Listing::failed; }
    const QList<DriveItem>& items() const { return _items; }
    const QString& listingError() const { return _listingError; }
    // The workspace or a folder on the path is not kept on disk.
    bool parentOff() const;

    void login();
    void cancelLogin();
    void logout();
    void selectWorkspace(const DriveWorkspace& ws);
    void go(QList<DriveItem> folders);
    // Lists the current folder again (when signed in).
    void reload();
    void openFile(const DriveItem& item);
    void setUpload(bool on);
    // The answer to uploadsToConfirm.
    void answerUploads(bool accepted);

signals:
    void changed();
    // A message for the message bar.
    void say(const QString& text);
    void pdfReady(const QString& title, const QByteArray& bytes);
    // Switching uploads on waits for answerUploads.
    void uploadsToConfirm(const QList<UploadPlan>& plans);

private:
    QCoro::Task<> _restore();
    QCoro::Task<> _runLogin();
    QCoro::Task<> _load(int sequence);
    QCoro::Task<> _download(DriveItem item);
    QCoro::Task<> _checkUploads();
    void _signedOutBy(QString message);

    Options _options;
    DriveSync& _sync;
    std::shared_ptr<DriveAccount> _account;
    std::shared_ptr<DriveClient> _client; // none: signed out
    DriveWorkspace _workspace = DriveWorkspace::personal();
    std::optional<QString> _email;
    bool _restoring = true;
    bool _waitingBrowser = false;
    bool _checkingUploads = false;
    std::optional<QString> _error;
    QList<DriveItem> _path;
    Listing _listing = Listing::none;
    QList<DriveItem> _items;
    QString _listingError;
    int _listingSequence = 0;
};

} // namespace pellara::drive
