#pragma once
// The name dialog for files and folders: a file's stem selected (a folder's whole name), and
// names that invalidName refuses kept in it.

#include "ui/name_dialog.h"

#include <QFuture>
#include <optional>

namespace pellara {

class FileNameDialog : public NameDialog {
    Q_OBJECT
public:
    FileNameDialog(
        QWidget* parent, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title);
};

// Shows the dialog over `context`'s window and returns at once; the future ends with the
// typed name, or none when the dialog was cancelled (it ends cancelled if the window goes
// first). The dialog deletes itself once answered.
QFuture<std::optional<QString>> askName(
    QWidget* context, const QString& buttonLabel, const QString& initialName, bool isFolder, const QString& title);

} // namespace pellara
