/*
 * Builds the rows of the drive page, each reading DriveSync only while it is constructed, so a
 * later change shows only in newly built rows. The initial state of a box or switch is set before
 * its signal is connected, so building a row sends no intent. The keep boxes and the sync button
 * call DriveSync through a captured reference, so it must outlive the rows. Taps, workspace
 * choice, folder opening and the upload switch go to functions given by the caller.
 */
#include "drive/widgets/drive_bars.h"

#include "core/format_bytes.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/progress_controls.h"
#include "ui/theme.h"
#include "ui/tick_controls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pellara::drive {

namespace {

// The pixmap is rendered at the parent's pixel ratio to stay sharp on dense screens. The label is
// 4 px larger than the icon, so the default 18 sits centred in a 22 by 22 box.
QLabel* iconLabel(const QString& icon, const QColor& color, QWidget* parent, int size = 18)
{
    auto* label = new QLabel(parent);
    label->setPixmap(materialPixmap(icon, color, size, parent->devicePixelRatioF()));
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

const QString keepTooltip = QStringLiteral("Manter no disco");

// One line cut with an ellipsis to the width it gets.
class ElidedLabel : public QLabel {
public:
    // Keeps the full text in _full, because the label's own text is overwritten by the cut
    // version. The tooltip and accessible name carry the uncut text.
    ElidedLabel(QString full, QWidget* parent)
        : QLabel(parent)
        , _full(std::move(full))
    {
        // With Ignored the text's own width does not count in the layout; otherwise each new cut
        // text would change the width the label asks for.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(_full);
        setAccessibleName(_full);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from _full and not from the current text, so widening the bar brings back what a
        // narrower width had hidden.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

} // namespace

QString statusTooltip(DiskStatus status)
{
    switch (status) {
    case DiskStatus::onDisk:
        return QStringLiteral("No disco");
    case DiskStatus::cloudOnly:
        return QStringLiteral("Só na nuvem");
    case DiskStatus::downloading:
        return QStringLiteral("Baixando");
    case DiskStatus::off:
        return QStringLiteral("Só na nuvem (desmarcado)");
    }
    // Reached only by a value outside the enumerators above. Without a default case the compiler
    // can warn when a new status is left unhandled.
    return {};
}

// The status is taken once into _status; the icon, its colour, the tooltip and the keep box all
// follow from that one value, so they agree with each other. onTap must hold a function, since the
// click calls it untested.
DriveItemTile::DriveItemTile(
    const DriveItem& item, bool parentOff, DriveSync& sync, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , _status(sync.statusOf(item, parentOff))
{
    const ColorScheme& c = Theme::instance().scheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 1, 12, 1);
    _name = new QPushButton(materialIcon(item.isFolder ? QStringLiteral("folder") : QStringLiteral("description"),
                                item.isFolder ? c.primary : c.onSurfaceVariant, 20),
        item.name, this);
    _name->setFlat(true);
    _name->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    _name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _name->setAccessibleName(item.name);
    _name->setAccessibleDescription(item.isFolder ? QStringLiteral("Pasta") : QStringLiteral("Arquivo"));
    connect(_name, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    row->addWidget(_name, 1);
    if (!item.isFolder) {
        auto* size = new QLabel(formatBytes(item.sizeBytes), this);
        size->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
        row->addWidget(size);
    }
    // Built once and shared by all tiles. cloudOnly and off have the same icon; the tooltip and
    // the keep box tell them apart.
    static const QHash<DiskStatus, QString> icons { { DiskStatus::onDisk, QStringLiteral("check_circle") },
        { DiskStatus::cloudOnly, QStringLiteral("cloud_queue") },
        { DiskStatus::downloading, QStringLiteral("downloading") },
        { DiskStatus::off, QStringLiteral("cloud_queue") } };
    auto* status
        = iconLabel(icons.value(_status), _status == DiskStatus::onDisk ? c.primary : c.onSurfaceVariant, this);
    status->setToolTip(statusTooltip(_status));
    status->setAccessibleName(statusTooltip(_status));
    row->addWidget(status);
    _keep = new TickBox(QString(), this);
    _keep->setChecked(_status != DiskStatus::off);
    // Under an unmarked parent the box is locked, and the tooltip says why: the choice has to be
    // changed on the folder above.
    _keep->setEnabled(!parentOff);
    _keep->setToolTip(parentOff ? QStringLiteral("A pasta acima está desmarcada") : keepTooltip);
    _keep->setAccessibleName(keepTooltip + QStringLiteral(": ") + item.name);
    // The id is copied because item is only a reference for the time of the constructor, while the
    // box can be toggled much later.
    connect(_keep, &QCheckBox::toggled, this, [&sync, id = item.id](bool keep) {
        // Said only when the mark is taken away, since the user could otherwise expect the files
        // on disk to disappear.
        if (!keep)
            MessageBar::instance().show(
                QStringLiteral("Não será mais baixado. O que já está no disco continua lá, você apaga se quiser."));
        sync.setKeep(id, keep);
    });
    row->addWidget(_keep);
}

WorkspaceBar::WorkspaceBar(
    const DriveWorkspace& shown, DriveSync& sync, std::function<void(const DriveWorkspace&)> select, QWidget* parent)
    : QWidget(parent)
{
    const ColorScheme& c = Theme::instance().scheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    // A copy, so that appending below does not touch the coordinator's list.
    QList<DriveWorkspace> list = sync.workspaces();
    bool listed = false;
    for (const DriveWorkspace& ws : list)
        listed = listed || ws.id == shown.id;
    // The shown workspace may be absent from the coordinator's list, for instance while that list
    // is empty. It is then added last: with A and B listed and C shown, the chips are A, B and C,
    // with C checked.
    if (!listed)
        list.append(shown);
    for (const DriveWorkspace& ws : list) {
        const bool selected = ws.id == shown.id;
        auto* chip
            = new QPushButton(materialIcon(ws.isPersonal() ? QStringLiteral("person") : QStringLiteral("apartment"),
                                  selected ? c.onSecondaryContainer : c.onSurfaceVariant, 18),
                ws.label, this);
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setAccessibleName(QStringLiteral("Workspace ") + ws.label);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; }"
                           "QPushButton:checked { background: %2; color: %3; border-color: %2; }")
                .arg(c.outlineVariant.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        // Each chip holds its own copy of ws and select, as the loop's list is gone when the
        // constructor returns.
        connect(chip, &QPushButton::clicked, this, [select, ws] { select(ws); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto* label = new QLabel(QStringLiteral("Manter este workspace no disco"), this);
    row->addWidget(label);
    _keep = new TickBox(QString(), this);
    // The box speaks for the shown workspace alone and is the inverse of isOff: checked means kept
    // on disk.
    _keep->setChecked(!sync.isOff(shown.id));
    _keep->setAccessibleName(QStringLiteral("Manter este workspace no disco"));
    label->setBuddy(_keep);
    connect(_keep, &QCheckBox::toggled, this, [&sync, id = shown.id](bool keep) { sync.setKeep(id, keep); });
    row->addWidget(_keep);
}

// Progress is shown only when a run also has a current path; a run without one falls through to
// the status text, and without that to the fixed title. The index counts from zero, so index 0 of
// 12 reads "Sincronizando 1 de 12…".
QString DriveSyncBar::text(const DriveSync& sync)
{
    if (sync.running() && sync.currentPath())
        return QStringLiteral("Sincronizando %1 de %2…").arg(sync.progressIndex() + 1).arg(sync.progressTotal());
    return sync.statusText().value_or(QStringLiteral("Sincronização com o disco"));
}

DriveSyncBar::DriveSyncBar(DriveSync& sync, std::function<void()> openFolder, QWidget* parent)
    : QWidget(parent)
{
    const ColorScheme& c = Theme::instance().scheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->addWidget(iconLabel(sync.running() ? QStringLiteral("sync") : QStringLiteral("cloud_done"), c.primary, this));
    auto* text = new ElidedLabel(DriveSyncBar::text(sync), this);
    QFont small = text->font();
    small.setPixelSize(12);
    text->setFont(small);
    // The label gives the layout no width of its own, so this minimum keeps it from being squeezed
    // to nothing by the buttons.
    text->setMinimumWidth(120);
    row->addWidget(text, 1);
    _sync = new PageButton(
        PageButton::Style::outlined, QStringLiteral("Sincronizar agora"), QStringLiteral("sync"), this);
    _sync->setEnabled(!sync.running());
    _sync->setAccessibleName(QStringLiteral("Sincronizar agora"));
    connect(_sync, &QPushButton::clicked, this, [&sync] { sync.syncNow(); });
    row->addWidget(_sync);
    auto* open = new PageButton(
        PageButton::Style::outlined, QStringLiteral("Abrir pasta no disco"), QStringLiteral("folder_open"), this);
    // openFolder may be empty; the button then does nothing.
    connect(open, &QPushButton::clicked, this, [openFolder = std::move(openFolder)] {
        if (openFolder)
            openFolder();
    });
    row->addWidget(open);
}

UploadSwitch::UploadSwitch(bool on, bool checking, std::function<void(bool)> toggled, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    const QString title = QStringLiteral("Enviar para a nuvem o que eu criar, editar ou renomear na pasta do Drive");
    auto* label = new QLabel(title, this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    if (checking) {
        auto* busy = new Spinner(this, 16);
        busy->setAccessibleName(QStringLiteral("Conferindo"));
        row->addWidget(busy);
    }
    _switch = new Switch(this);
    _switch->setChecked(on);
    // While the check runs the switch is locked beside the spinner, so no second flip can arrive
    // before the first is settled.
    _switch->setEnabled(!checking);
    _switch->setAccessibleName(title);
    label->setBuddy(_switch);
    // Uses clicked and not toggled: clicked comes only from the user's action, never from
    // setChecked. The value is the position after the flip.
    connect(_switch, &QCheckBox::clicked, this, [toggled = std::move(toggled)](bool value) { toggled(value); });
    row->addWidget(_switch);
}

} // namespace pellara::drive

#include "moc_drive_bars.cpp"
