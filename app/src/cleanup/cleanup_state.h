#pragma once
// The cleanup page's state: the main disks, the engine's cleanup targets, the chosen
// target's items (largest first) with their ticks, and the moves of ticked items to the
// Trash. One instance per engine client, so a removal keeps going while the page is rebuilt.

#include "core/latest_load.h"
#include "engine_client/route_records.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellara {

class EngineClient;

// The scanned items and their ticks; the rows are painted lazily by the view.
class CleanupItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ItemRole = Qt::UserRole + 1, CheckedRole, SizeTextRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // New content: every tick cleared.
    void reset(QList<CleanupItem> items);
    const QList<CleanupItem>& items() const { return _items; }
    bool isChecked(int row) const { return _checked[size_t(row)]; }
    void setChecked(int row, bool on);
    void setAllChecked(bool on);
    int checkedCount() const { return _checkedCount; }
    qint64 checkedBytes() const { return _checkedBytes; }
    qint64 totalBytes() const { return _totalBytes; }
    // The ticked items in list order.
    QList<CleanupItem> checkedItems() const;

Q_SIGNALS:
    void selectionChanged();

private:
    QList<CleanupItem> _items;
    std::vector<bool> _checked;
    int _checkedCount = 0;
    qint64 _checkedBytes = 0;
    qint64 _totalBytes = 0;
};

class CleanupState : public QObject {
    Q_OBJECT
public:
    // The row's subtitle: its size, then its category unless it is "others".
    static QString itemSubtitle(const CleanupItem& item);
    // Where a target's folder lives, as the user reads it: under `home` as "~/…".
    static QString folderText(const QString& path, const QString& home);
    // The notice after a pass in which `failedNames` (in order) could not be moved.
    static QString failureNotice(const QStringList& failedNames, int selectedCount);
    static constexpr int failureNoticeMs = 8000;

    explicit CleanupState(EngineClient& client, QObject* parent = nullptr);
    // The state of `client`'s pages (made on first use, a child of the client).
    static CleanupState& of(EngineClient& client);

    // The page was built: asks for the disks and targets again and, unless a removal is
    // running, starts from no chosen target.
    void open();

    LoadState disksState() const { return _disksLoad.state; }
    const QString& disksError() const { return _disksLoad.error; }
    // The disks shown (shownDisk), in the engine's order.
    const QList<DiskInfo>& disks() const { return _disks; }
    // Empty while pending or when the request failed.
    const QList<CleanupTarget>& targets() const { return _targets; }

    const std::optional<CleanupTarget>& chosen() const { return _chosen; }
    LoadState scanState() const { return _scanLoad.state; }
    const QString& scanError() const { return _scanLoad.error; }
    CleanupItemsModel& items() { return _items; }
    const CleanupItemsModel& items() const { return _items; }

    // Makes `target` the chosen one, clears the ticks and scans it (again).
    void scan(const CleanupTarget& target);

    // "Selecionar tudo": its value, whether it can change, its subtitle and its action.
    Qt::CheckState selectAllState() const;
    bool selectAllEnabled() const { return _items.rowCount() > 0 && !_removing; }
    QString summaryText() const;
    void toggleAll();

    QString trashButtonText() const;
    bool canTrash() const { return _items.checkedCount() > 0 && !_removing; }
    QString confirmText() const;

    // Moves the ticked items to the Trash one after the other (after the user confirmed),
    // then scans the target again and asks for the disks again.
    QCoro::Task<> trash();
    bool removing() const { return _removing; }
    int removeDone() const { return _removeDone; }
    int removeTotal() const { return _removeTotal; }

Q_SIGNALS:
    void disksChanged();
    void targetsChanged();
    void scanChanged();
    void removingChanged();
    // A message for the page to show for `ms` milliseconds (only while it is shown).
    void notice(const QString& text, int ms);

private:
    void _loadDisks();
    void _loadTargets();

    EngineClient& _client;
    LoadSlot _disksLoad;
    QList<DiskInfo> _disks;
    LoadSlot _targetsLoad;
    QList<CleanupTarget> _targets;
    std::optional<CleanupTarget> _chosen;
    LoadSlot _scanLoad; // ready while no target is chosen
    CleanupItemsModel _items;
    bool _removing = false;
    int _removeDone = 0;
    int _removeTotal = 0;
};

} // namespace pellara
