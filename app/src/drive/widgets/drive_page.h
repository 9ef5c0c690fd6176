#pragma once
// The "Pellara Drive" section: sign-in and sign-out, the workspaces, browsing a workspace
// with its path bar, PDFs opened in a reader from their bytes, what to keep on disk, the
// upload switch, "Sincronizar agora" and each item's sync state. The page is rebuilt each
// time its section is shown: the session, the folder and its listing live in DrivePageState
// and the sync in DriveSync, so a sign-in goes on when the page goes away.

#include "drive/drive_page_state.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellara::drive {

class UploadConfirmDialog;

class DrivePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Shows a folder in the files section.
        std::function<void(const QString&)> navigate;
        // Shows a PDF's bytes under a title; default: the PDF reader.
        std::function<void(QWidget* parent, const QString& title, const QByteArray& bytes)> openPdf;
    };

    DrivePage(DrivePageState& state, Options options, QWidget* parent = nullptr);
    ~DrivePage() override;

    DrivePageState& state() const { return _state; }
    QString face() const { return _state.face(); }
    bool listingReady() const { return _state.listingReady(); }
    const QList<DriveItem>& items() const { return _state.items(); }
    const DriveWorkspace& workspace() const { return _state.workspace(); }
    // A burst of changes waits to be drawn.
    bool renderPending() const { return _rebuild.isActive(); }

private:
    void _schedule();
    void _render();
    void _confirmUploads(const QList<UploadPlan>& plans);
    QWidget* _signedIn();
    QWidget* _signedOut();
    QWidget* _centred(QWidget* content);

    DrivePageState& _state;
    Options _options;
    DriveSync& _sync;

    QVBoxLayout* _layout;
    QPointer<QWidget> _content;
    QPointer<UploadConfirmDialog> _confirm;
    QTimer _rebuild; // folds a burst of changes into one render
};

} // namespace pellara::drive
