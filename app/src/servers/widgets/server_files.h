#pragma once
// One server's files: a header (back, up, the folder, refresh, a terminal in this folder,
// paste from this computer), the running copy with its progress and cancel, and the folder's
// entries (folders first) with a download button on each row. It draws a RemoteFiles state,
// which owns the listing and the copies.

#include "servers/remote_files.h"
#include "ui/folder_browser_frame.h"

#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;

namespace pellara {

class PillButton;
class ThinProgress;

class ServerFiles : public FolderBrowserFrame {
    Q_OBJECT
public:
    using OpenTerminal = std::function<void(const QString& name, const QString& command)>;
    ServerFiles(RemoteFiles& files, std::function<void()> back, OpenTerminal openTerminal, QWidget* parent = nullptr);

    RemoteFiles* files() const { return _files; }
    PillButton* pasteButton() const { return _paste; }
    QLineEdit* pathField() const { return _path; }
    QString transferLine() const;

    // "Colar deste computador aqui": the file clipboard's items after a confirmation.
    void _pasteClicked();

protected:
    void backRequested() override;
    void upRequested() override;
    void refreshRequested() override;

private:
    void _render();
    void _openTerminalHere();
    void _download(int row);

    QPointer<RemoteFiles> _files;
    std::function<void()> _back;
    OpenTerminal _openTerminal;
    PillButton* _paste;
    QLineEdit* _path;
    QWidget* _transferRow;
    ThinProgress* _transferBar;
    QLabel* _transferText;
};

} // namespace pellara
