#pragma once
// One server's files: a header (back, up, the folder, refresh, a terminal in this folder,
// paste from this computer), the running copy with its progress and cancel, and the folder's
// entries (folders first) with a download button on each row. It draws a RemoteFiles state,
// which owns the listing and the copies.

#include "servers/remote_files.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QListView;
class QStackedWidget;

namespace pellara {

class PillButton;
class ThinProgress;

class ServerFiles : public QWidget {
    Q_OBJECT
public:
    using OpenTerminal = std::function<void(const QString& name, const QString& command)>;
    ServerFiles(RemoteFiles& files, std::function<void()> back, OpenTerminal openTerminal, QWidget* parent = nullptr);

    RemoteFiles* files() const { return _files; }
    QListView* list() const { return _list; }
    PillButton* pasteButton() const { return _paste; }
    // "error", "loading", "empty" or "entries": what the body shows.
    QString shownState() const;
    QString transferLine() const;

    // "Colar deste computador aqui": the file clipboard's items after a confirmation.
    void _pasteClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _render();
    void _openTerminalHere();
    void _download(int row);

    QPointer<RemoteFiles> _files;
    std::function<void()> _back;
    OpenTerminal _openTerminal;
    PillButton* _up;
    QLabel* _title;
    PillButton* _paste;
    QWidget* _transferRow;
    ThinProgress* _transferBar;
    QLabel* _transferText;
    QStackedWidget* _body;
    QLabel* _error;
    QWidget* _loading;
    QWidget* _empty;
    QListView* _list;
};

} // namespace pellara
