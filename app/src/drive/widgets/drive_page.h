#pragma once
// The "Pellara Drive" section: sign-in and sign-out, the workspaces, browsing a workspace
// with its path bar, PDFs opened in a reader from their bytes, what to keep on disk, the
// upload switch, "Sincronizar agora" and each item's sync state. The page is rebuilt each
// time its section is shown: the sync lives in DriveSync, and a login still waiting when the
// page goes away is cancelled.

#include "drive/drive_account.h"
#include "drive/drive_client.h"
#include "drive/drive_sync.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace pellara::drive {

class DrivePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        DriveSync* sync = nullptr; // default: the process-wide one
        std::function<std::shared_ptr<DriveAccount>()> makeAccount; // default: SsoAccount
        QString driveUrl; // default: the build setting
        // Shows a folder in the files section.
        std::function<void(const QString&)> navigate;
        // Shows a PDF's bytes under a title; default: the PDF reader.
        std::function<void(QWidget* parent, const QString& title, const QByteArray& bytes)> openPdf;
    };

    explicit DrivePage(Options options, QWidget* parent = nullptr);
    ~DrivePage() override;

    // Which face is shown: "waiting", "restoring", "signedIn" or "signedOut".
    QString face() const;
    bool listingReady() const { return _listing == Listing::done || _listing == Listing::failed; }
    const QList<DriveItem>& items() const { return _items; }
    const DriveWorkspace& workspace() const { return _workspace; }
    // A burst of changes waits to be drawn.
    bool renderPending() const { return _rebuild.isActive(); }

    void _login();
    void _logout();
    void _selectWorkspace(const DriveWorkspace& ws);
    void _go(QList<DriveItem> folders);
    void _openFile(const DriveItem& item);
    void _setUpload(bool on);

private:
    enum class Listing { none, pending, failed, done };

    QCoro::Task<> _restore();
    QCoro::Task<> _runLogin();
    QCoro::Task<> _load(int sequence);
    QCoro::Task<> _download(DriveItem item);
    QCoro::Task<> _checkUploads();
    void _schedule();
    void _render();
    QWidget* _signedIn();
    QWidget* _signedOut();
    QWidget* _centred(QWidget* content);
    bool _parentOff() const;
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

    QVBoxLayout* _layout;
    QPointer<QWidget> _content;
    QTimer _rebuild; // folds a burst of changes into one render
};

} // namespace pellara::drive
