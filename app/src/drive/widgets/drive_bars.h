#pragma once
// The drive page's rows: one drive item, the workspaces with their keep box, the sync status
// with its buttons, and the upload switch. Each is built from the coordinator's current
// fields and rebuilt when they change; intents go back through callbacks.

#include "drive/drive_records.h"
#include "drive/drive_sync.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QPushButton;

namespace pellara::drive {

QString statusTooltip(DiskStatus status);

class DriveItemTile : public QWidget {
    Q_OBJECT
public:
    DriveItemTile(
        const DriveItem& item, bool parentOff, DriveSync& sync, std::function<void()> onTap, QWidget* parent = nullptr);
    QCheckBox* keepBox() const { return _keep; }
    QPushButton* nameButton() const { return _name; }
    DiskStatus status() const { return _status; }

private:
    QPushButton* _name;
    QCheckBox* _keep;
    DiskStatus _status;
};

class WorkspaceBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceBar(const DriveWorkspace& shown, DriveSync& sync, std::function<void(const DriveWorkspace&)> select,
        QWidget* parent = nullptr);
    QCheckBox* keepBox() const { return _keep; }

private:
    QCheckBox* _keep;
};

class DriveSyncBar : public QWidget {
    Q_OBJECT
public:
    DriveSyncBar(DriveSync& sync, std::function<void()> openFolder, QWidget* parent = nullptr);
    // The text the bar shows for the coordinator's state.
    static QString text(const DriveSync& sync);
    QPushButton* syncButton() const { return _sync; }

private:
    QPushButton* _sync;
};

class UploadSwitch : public QWidget {
    Q_OBJECT
public:
    // `toggled(on)` is called when the user flips the switch; the page decides.
    UploadSwitch(bool on, bool checking, std::function<void(bool)> toggled, QWidget* parent = nullptr);
    QAbstractButton* toggle() const { return _switch; }

private:
    QAbstractButton* _switch;
};

} // namespace pellara::drive
