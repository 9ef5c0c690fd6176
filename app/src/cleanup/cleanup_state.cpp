/*
 * Keeps the data behind the disk-cleanup screen and turns user actions into engine requests. The
 * model holds the scanned items beside a parallel vector of ticks and running totals; a tick
 * change raises selectionChanged, which CleanupState passes on as scanChanged. open() starts the
 * disk and target requests, scan() fills the model for one target, and trash() removes the ticked
 * entries one by one before scanning again. The _removing flag ties these together: while it is
 * set, scan() and toggleAll() do nothing and open() keeps the current target and list.
 */
#include "cleanup/cleanup_state.h"

#include "core/item_count.h"
#include "core/async.h"
#include "core/format_bytes.h"
#include "core/latest_load.h"
#include "core/named_child.h"
#include "engine_client/disk_share.h"
#include "engine_client/engine_client.h"

#include <QHash>
#include <QPointer>

namespace pellara {

int CleanupItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant CleanupItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _items.size())
        return {};
    const CleanupItem& item = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    case Qt::AccessibleDescriptionRole:
    case SizeTextRole:
        return CleanupState::itemSubtitle(item);
    case Qt::CheckStateRole:
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case CheckedRole:
        return isChecked(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags CleanupItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

bool CleanupItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void CleanupItemsModel::reset(QList<CleanupItem> items)
{
    beginResetModel();
    _items = std::move(items);
    _checked.assign(size_t(_items.size()), false);
    _checkedCount = 0;
    _checkedBytes = 0;
    _totalBytes = 0;
    for (const CleanupItem& item : _items)
        _totalBytes += item.sizeBytes;
    endResetModel();
    Q_EMIT selectionChanged();
}

// The counters are adjusted by difference, so a call that changes nothing must leave early or the
// item would count twice. With items of 300 and 200 bytes both ticked the sum is 500; unticking
// the first leaves 200 and a count of 1.
void CleanupItemsModel::setChecked(int row, bool on)
{
    if (row < 0 || row >= _items.size() || _checked[size_t(row)] == on)
        return;
    _checked[size_t(row)] = on;
    _checkedCount += on ? 1 : -1;
    _checkedBytes += on ? _items.at(row).sizeBytes : -_items.at(row).sizeBytes;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, { Qt::CheckStateRole, CheckedRole });
    Q_EMIT selectionChanged();
}

void CleanupItemsModel::setAllChecked(bool on)
{
    // The last row's index below needs at least one row.
    if (_items.isEmpty())
        return;
    std::fill(_checked.begin(), _checked.end(), on);
    _checkedCount = on ? int(_items.size()) : 0;
    _checkedBytes = on ? _totalBytes : 0;
    Q_EMIT dataChanged(index(0), index(int(_items.size()) - 1), { Qt::CheckStateRole, CheckedRole });
    Q_EMIT selectionChanged();
}

QList<CleanupItem> CleanupItemsModel::checkedItems() const
{
    QList<CleanupItem> out;
    out.reserve(_checkedCount);
    for (int i = 0; i < _items.size(); ++i)
        if (_checked[size_t(i)])
            out.append(_items.at(i));
    return out;
}

QString CleanupState::itemSubtitle(const CleanupItem& item)
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("installers"), QStringLiteral("Instalador") },
        { QStringLiteral("images"), QStringLiteral("Imagem") },
        { QStringLiteral("documents"), QStringLiteral("Documento") },
        { QStringLiteral("archives"), QStringLiteral("Arquivo compactado") },
    };
    const QString name = names.value(item.category);
    return name.isEmpty() ? formatBytes(item.sizeBytes) : formatBytes(item.sizeBytes) + QStringLiteral(" · ") + name;
}

QString CleanupState::folderText(const QString& path, const QString& home)
{
    // A trailing slash on home is dropped so that the next character decides the match: with home
    // /Users/ana/, /Users/ana/Downloads becomes ~/Downloads, while /Users/anabela stays as it is
    // because b, not a slash, follows the prefix. Equal lengths return first, since
    // at(base.size()) would then be past the end.
    const QString base = home.endsWith(QLatin1Char('/')) ? home.chopped(1) : home;
    if (base.isEmpty() || !path.startsWith(base))
        return path;
    if (path.size() == base.size())
        return QStringLiteral("~");
    return path.at(base.size()) == QLatin1Char('/') ? QLatin1Char('~') + path.mid(base.size()) : path;
}

// At most three names are listed: seven failures give "A, B, C e mais 4". The names go in with the
// last arg() call, as a later one would replace a %1 inside a file name.
QString CleanupState::failureNotice(const QStringList& failedNames, int selectedCount)
{
    const int failed = int(failedNames.size());
    QString names = QStringList(failedNames.mid(0, 3)).join(QStringLiteral(", "));
    if (failed > 3)
        names += QStringLiteral(" e mais %1").arg(failed - 3);
    return QStringLiteral("%1 de %2 não puderam ser movidos: o sistema protege esses itens (%3). Os demais foram "
                          "para a Lixeira.")
        .arg(failed)
        .arg(selectedCount)
        .arg(names);
}

CleanupState::CleanupState(EngineClient& client, QObject* parent)
    : QObject(parent)
    , _client(client)
{
    _scanLoad.state = LoadState::ready;
    // A model reset raises this signal too, so scanChanged fires in the middle of open() and
    // scan(); what listeners read must be set before _items.reset().
    connect(&_items, &CleanupItemsModel::selectionChanged, this, &CleanupState::scanChanged);
}

CleanupState& CleanupState::of(EngineClient& client)
{
    return namedChild<CleanupState>(
        client, QStringLiteral("pellara-cleanup-state"), [&client] { return new CleanupState(client, &client); });
}

void CleanupState::open()
{
    // A running trash() scans *_chosen again when it ends, so the target and its list must survive
    // a reopened page.
    if (!_removing) {
        _chosen.reset();
        _scanLoad.state = LoadState::ready;
        _scanLoad.error.clear();
        _scanLoad.drop();
        _items.reset({});
        Q_EMIT scanChanged();
    }
    _loadDisks();
    _loadTargets();
}

void CleanupState::_loadDisks()
{
    _disksLoad.state = LoadState::pending;
    Q_EMIT disksChanged();
    detach(loadLatest(
        this, _disksLoad, settled(_client.disks()),
        [this](const QList<DiskInfo>& all) { _disks = shownDisks(all); },
        [this] { Q_EMIT disksChanged(); }));
}

void CleanupState::_loadTargets()
{
    detach(loadLatest(
        this, _targetsLoad, settled(_client.cleanupTargets()),
        [this](QList<CleanupTarget> targets) { _targets = std::move(targets); },
        [this] {
            if (_targetsLoad.state == LoadState::failed)
                _targets.clear(); // no chips and no message
            Q_EMIT targetsChanged();
        }));
}

void CleanupState::scan(const CleanupTarget& target)
{
    if (_removing)
        return;
    // The argument may refer to the value inside _chosen, as in the call from trash(), so _chosen
    // must not be cleared before target.id is read below.
    _chosen = target;
    _scanLoad.state = LoadState::pending;
    _scanLoad.error.clear();
    _items.reset({});
    Q_EMIT scanChanged();
    detach(loadLatest(
        this, _scanLoad, settled(_client.cleanupScan(target.id)),
        [this](QList<CleanupItem> items) { _items.reset(std::move(items)); }, [this] { Q_EMIT scanChanged(); }));
}

Qt::CheckState CleanupState::selectAllState() const
{
    // An empty list would also satisfy checkedCount == count, hence the test for zero first.
    const int count = _items.rowCount();
    if (count == 0 || _items.checkedCount() == 0)
        return Qt::Unchecked;
    return _items.checkedCount() == count ? Qt::Checked : Qt::PartiallyChecked;
}

QString CleanupState::summaryText() const
{
    return itemCount(_items.rowCount()) + QStringLiteral(", ") + formatBytes(_items.totalBytes());
}

void CleanupState::toggleAll()
{
    if (!selectAllEnabled())
        return;
    // A partial selection fills up: 2 of 5 ticked becomes 5, and only 5 of 5 becomes none.
    _items.setAllChecked(_items.checkedCount() != _items.rowCount());
}

QString CleanupState::trashButtonText() const
{
    if (_removing)
        return QStringLiteral("Movendo %1 de %2…").arg(_removeDone + 1).arg(_removeTotal);
    return QStringLiteral("Mover %1 para a Lixeira (%2)")
        .arg(_items.checkedCount())
        .arg(formatBytes(_items.checkedBytes()));
}

QString CleanupState::confirmText() const
{
    return itemCount(_items.checkedCount()) + QStringLiteral(", ") + formatBytes(_items.checkedBytes()) + QLatin1Char('.');
}

QCoro::Task<> CleanupState::trash()
{
    if (_removing)
        co_return;
    QPointer self(this);
    const QList<CleanupItem> entries = _items.checkedItems();
    if (entries.isEmpty())
        co_return;
    // Set before the first co_await, so a second trash() started during a wait returns at once.
    _removing = true;
    _removeDone = 0;
    _removeTotal = int(entries.size());
    Q_EMIT removingChanged();
    QStringList failed;
    for (const CleanupItem& entry : entries) {
        try {
            // One request ends before the next starts, and an AppError only records the name, so a
            // refused item doesn't stop the rest.
            co_await settled(_client.cleanupRemove(entry.path));
        } catch (const AppError&) {
            failed.append(entry.name);
        }
        // The state may have been destroyed during the wait; only locals such as failed may be
        // touched before this check.
        if (!self)
            co_return;
        ++_removeDone;
        Q_EMIT removingChanged();
    }
    // Cleared before scan(), which returns early while a removal runs.
    _removing = false;
    Q_EMIT removingChanged();
    if (!failed.isEmpty())
        Q_EMIT notice(failureNotice(failed, int(entries.size())), failureNoticeMs);
    if (_chosen)
        scan(*_chosen);
    _loadDisks();
}

} // namespace pellara

#include "moc_cleanup_state.cpp"
