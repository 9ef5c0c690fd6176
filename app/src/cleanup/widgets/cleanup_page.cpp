/*
 * Builds the cleanup screen once and then redraws parts of it from CleanupState whenever that
 * object signals a change. Clicks on chips, the select-all box and the trash button go to the
 * state, and the answer comes back as a signal that runs one of the render methods. Item rows are
 * painted and toggled by a delegate that works directly on the state's model, whose change signal
 * reaches _renderScan through the state. Disk rows and chips are thrown away and rebuilt, while
 * the result area keeps its widgets and only gets new values.
 */
#include "cleanup/widgets/cleanup_page.h"

#include "cleanup/cleanup_state.h"
#include "core/async.h"
#include "core/format_bytes.h"
#include "engine_client/disk_share.h"
#include "platform/system_layer.h"
#include "ui/confirm_dialog.h"
#include "ui/flow_layout.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"
#include "ui/progress_controls.h"
#include "ui/theme.h"
#include "ui/tick_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int rowHeight = 46;

// One item row: tick, folder or file icon, name over size. A click or Space toggles the tick.
class ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, rowHeight }; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& s = Theme::instance().scheme();
        // The cast is unchecked, here and in editorEvent(), so the view must be given a
        // CleanupItemsModel itself; a proxy model in between would break both.
        const auto* model = static_cast<const CleanupItemsModel*>(index.model());
        const CleanupItem& item = model->items().at(index.row());
        const bool checked = model->isChecked(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(s.onSurface.red(), s.onSurface.green(), s.onSurface.blue(), 14));
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(s.primary, 1));
            // The half-pixel inset puts the 1-pixel pen on pixel centres, which keeps the focus
            // frame sharp and inside the row.
            p->drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        paintTick(*p, QRectF(r.left() + 18, r.center().y() - 9, 18, 18), checked ? Qt::Checked : Qt::Unchecked,
            option.state & QStyle::State_Enabled);
        // Icon.
        const QRectF icon(r.left() + 52, r.center().y() - 12, 24, 24);
        if (item.isDir) {
            paintMaterialIcon(*p, icon, QStringLiteral("folder"), s.primary, 22);
        } else {
            // The font has filled glyphs only: a file is its glyph's outline.
            static const QPainterPath file = [] {
                QPainterPath path;
                path.addText(0, 0, materialFont(22), QStringLiteral("insert_drive_file"));
                return path;
            }();
            const QRectF b = file.boundingRect();
            p->setPen(QPen(s.onSurfaceVariant, 1.6));
            p->setBrush(Qt::NoBrush);
            p->drawPath(file.translated(icon.center() - b.center()));
        }
        // Name and size.
        const int textLeft = r.left() + 90;
        QFont nameFont = option.font;
        nameFont.setPixelSize(13);
        p->setFont(nameFont);
        p->setPen(s.onSurface);
        // With a row starting at 0 and 400 wide, the text starts at 90 and gets 400 - 90 - 16 =
        // 294 pixels. Eliding in the middle keeps the end of a long name, and so its extension,
        // readable.
        const QRect nameRect(textLeft, r.top() + 6, r.width() - textLeft - 16, 18);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(item.name, Qt::ElideMiddle, nameRect.width()));
        QFont sizeFont = option.font;
        sizeFont.setPixelSize(12);
        p->setFont(sizeFont);
        p->setPen(s.onSurfaceVariant);
        p->drawText(QRect(textLeft, r.top() + 24, nameRect.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
            CleanupState::itemSubtitle(item));
        p->restore();
    }

    bool editorEvent(
        QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&, const QModelIndex& index) override
    {
        auto* items = static_cast<CleanupItemsModel*>(model);
        // The tick flips on release, not on press. A double click changes nothing by itself but is
        // reported as handled, so the view does no more with it.
        const bool toggle = (event->type() == QEvent::MouseButtonRelease
                                && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            || (event->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
                    || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Select));
        if (!toggle || !(index.flags() & Qt::ItemIsEnabled))
            return event->type() == QEvent::MouseButtonDblClick;
        items->setChecked(index.row(), !items->isChecked(index.row()));
        return true;
    }
};

} // namespace

CleanupPage::CleanupPage(CleanupState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    setAccessibleName(QStringLiteral("Limpeza de disco"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 16);
    root->setSpacing(12);
    root->addWidget(titleLabel(QStringLiteral("Limpeza de disco"), this));

    _disksBox = new QWidget(this);
    _disks = new QVBoxLayout(_disksBox);
    _disks->setContentsMargins(0, 0, 0, 0);
    _disks->setSpacing(8);
    root->addWidget(_disksBox);
    root->addWidget(new Divider(this));

    _chipsBox = new QWidget(this);
    _chips = new FlowLayout(_chipsBox, 8); // wraps on a narrow window
    root->addWidget(_chipsBox);
    _folder = mutedLabel(QString(), this);
    // Names from the disk are shown literally; automatic detection could take one that looks like
    // markup for rich text.
    _folder->setTextFormat(Qt::PlainText);
    _folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _folder->setAccessibleName(QStringLiteral("Pasta analisada"));
    root->addWidget(_folder);

    _content = new PageFrame(this);
    _content->setEmpty(QStringLiteral("Escolha uma pasta para analisar."));
    root->addWidget(_content, 1);

    _resultPage = new QWidget(_content);
    auto* result = new QVBoxLayout(_resultPage);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(0);
    auto* allRow = new QHBoxLayout;
    allRow->setContentsMargins(18, 4, 0, 8);
    _selectAll = new TickBox(QStringLiteral("Selecionar tudo"), _resultPage);
    // The third state shows a partial selection. A click moves the box through its own cycle
    // first, but toggleAll() leads back to _renderScan, which sets the state that matches the
    // ticks.
    _selectAll->setTristate(true);
    _selectAll->setAccessibleName(QStringLiteral("Selecionar tudo"));
    _summary = mutedLabel(QString(), _resultPage);
    auto* allText = new QVBoxLayout;
    allText->setSpacing(0);
    allText->addWidget(_selectAll);
    auto* summaryLine = new QHBoxLayout;
    summaryLine->addSpacing(30); // under the label, past the tick box
    summaryLine->addWidget(_summary);
    allText->addLayout(summaryLine);
    allRow->addLayout(allText);
    allRow->addStretch(1);
    result->addLayout(allRow);
    result->addWidget(new Divider(_resultPage));
    _list = new QListView(_resultPage);
    // The model belongs to the state and outlives this view; setModel() takes no ownership. The
    // delegate isn't owned through setItemDelegate() either, hence its parent.
    _list->setModel(&_state.items());
    _list->setItemDelegate(new ItemDelegate(_list));
    // Holds because sizeHint() gives the same size for all rows, so the view need not measure each
    // one of a long list.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    // Ticks replace selection and are changed in the delegate's editorEvent(), which the view
    // calls even without edit triggers.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setAccessibleName(QStringLiteral("Itens da pasta"));
    _list->viewport()->setAutoFillBackground(false);
    result->addWidget(_list, 1);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 10, 0, 0);
    _progress = mutedLabel(QString(), _resultPage);
    actions->addWidget(_progress);
    actions->addStretch(1);
    _trashButton = new PageButton(PageButton::Style::filled, QString(), QStringLiteral("delete"), _resultPage);
    actions->addWidget(_trashButton);
    result->addLayout(actions);
    _content->addWidget(_resultPage);

    // clicked comes from the user, not from setCheckState(), so the update in _renderScan can't
    // call toggleAll() again.
    connect(_selectAll, &QCheckBox::clicked, this, [this] { _state.toggleAll(); });
    connect(_trashButton, &QPushButton::clicked, this, &CleanupPage::_trash);
    // The state lives longer than the page; having the page as receiver ends these connections
    // when it is destroyed.
    connect(&_state, &CleanupState::disksChanged, this, &CleanupPage::_renderDisks);
    connect(&_state, &CleanupState::targetsChanged, this, &CleanupPage::_renderTargets);
    connect(&_state, &CleanupState::scanChanged, this, &CleanupPage::_renderScan);
    connect(&_state, &CleanupState::removingChanged, this, &CleanupPage::_renderScan);
    connect(&_state, &CleanupState::notice, this,
        [](const QString& text, int ms) { MessageBar::instance().show(text, ms); });

    // The connections come first because open() signals at once. The explicit renders then cover
    // parts for which no signal came, such as targets the state still holds from an earlier page.
    _state.open();
    _renderDisks();
    _renderTargets();
    _renderScan();
}

QString CleanupPage::shownState() const
{
    return _content->faceName("pending", "empty", "failed", "result");
}

QStringList CleanupPage::diskTexts() const
{
    QStringList out;
    for (QLabel* label : _disksBox->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        out << label->text();
    for (QWidget* row : _disksBox->findChildren<QWidget*>(QStringLiteral("diskRow"), Qt::FindDirectChildrenOnly)) {
        // Relies on _renderDisks creating the name label before the free-space label in each row.
        const auto labels = row->findChildren<QLabel*>();
        out << labels.value(0)->text() + QLatin1Char('|') + labels.value(1)->text();
    }
    return out;
}

QString CleanupPage::folderLine() const
{
    // isVisible() also needs the parents to be visible, so the line reads as empty on a page that
    // isn't shown.
    return _folder->isVisible() ? _folder->text() : QString();
}

QList<QWidget*> CleanupPage::chips() const
{
    QList<QWidget*> out;
    for (Chip* chip : _chipsBox->findChildren<Chip*>())
        out << chip;
    return out;
}

void CleanupPage::_renderDisks()
{
    // takeAt() only removes the entry from the layout and hands it over, so the item and its
    // widget are disposed of separately.
    while (QLayoutItem* item = _disks->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    switch (_state.disksState()) {
    case LoadState::pending: {
        auto* bar = new UsageBar(_disksBox, 3);
        bar->setIndefinite(true);
        bar->setAccessibleName(QStringLiteral("Lendo os discos"));
        _disks->addWidget(bar);
        break;
    }
    case LoadState::failed: {
        auto* text = new QLabel(QStringLiteral("Engine indisponível: ") + _state.disksError(), _disksBox);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        _disks->addWidget(text);
        break;
    }
    case LoadState::ready:
        for (const DiskInfo& disk : _state.disks()) {
            auto* row = new QWidget(_disksBox);
            // diskTexts() finds the rows by this name.
            row->setObjectName(QStringLiteral("diskRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(14);
            auto* name = new QLabel(disk.name, row);
            name->setTextFormat(Qt::PlainText);
            // The two minimum widths line the bars up across rows as long as the texts fit. In a
            // row 700 wide the bar then gets 700 - 180 - 170 - 2 × 14 = 322.
            name->setMinimumWidth(180);
            if (disk.mountedOn != disk.name)
                name->setToolTip(disk.mountedOn);
            auto* bar = new UsageBar(row);
            bar->setRatio(usedShare(disk));
            bar->setAccessibleName(disk.name);
            bar->setAccessibleDescription(
                formatBytes(disk.freeBytes) + QStringLiteral(" livres de ") + formatBytes(disk.totalBytes));
            const QString free
                = formatBytes(disk.freeBytes) + QStringLiteral(" livres de ") + formatBytes(disk.totalBytes);
            auto* freeText = mutedLabel(free, row);
            freeText->setMinimumWidth(170);
            freeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(name);
            line->addWidget(bar, 1);
            line->addWidget(freeText);
            _disks->addWidget(row);
        }
        break;
    }
}

void CleanupPage::_renderTargets()
{
    // One of these chips may be the one whose click is still being handled, as its handler calls
    // this method; it must not be deleted on the spot.
    while (QLayoutItem* item = _chips->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    for (const CleanupTarget& target : _state.targets()) {
        auto* chip = new Chip(target.label, _chipsBox);
        const QString folder = CleanupState::folderText(target.path, systemLayer().home());
        chip->setToolTip(folder);
        chip->setAccessibleDescription(folder);
        chip->setChecked(_state.chosen() && _state.chosen()->id == target.id);
        chip->setEnabled(!_state.removing());
        // The target is captured by value, since the loop reference points into a list that the
        // next load replaces. scan() comes before the rebuild so that the new chips already see
        // the new choice.
        connect(chip, &QPushButton::clicked, this, [this, target] {
            _state.scan(target);
            _renderTargets();
        });
        _chips->addWidget(chip);
    }
}

// Runs on each tick change as well as on scan and removal progress, so it updates existing chips
// instead of rebuilding them. They carry no id, so the chosen one is found by its label.
void CleanupPage::_renderScan()
{
    for (Chip* chip : _chipsBox->findChildren<Chip*>()) {
        chip->setChecked(_state.chosen() && chip->text() == _state.chosen()->label);
        chip->setEnabled(!_state.removing());
    }
    _folder->setVisible(_state.chosen().has_value());
    _folder->setText(_state.chosen()
            ? QStringLiteral("Pasta: ") + CleanupState::folderText(_state.chosen()->path, systemLayer().home())
            : QString());
    // Tested before the scan state, which is ready while no target is chosen and would otherwise
    // bring up an empty result.
    if (!_state.chosen()) {
        _content->showEmpty();
        return;
    }
    if (!_content->showLoad(_state.scanState(), QStringLiteral("Erro: ") + _state.scanError()))
        return;
    _content->showContent(_resultPage);
    _selectAll->setCheckState(_state.selectAllState());
    _selectAll->setEnabled(_state.selectAllEnabled());
    _summary->setText(_state.summaryText());
    // A disabled list takes no clicks or keys, so the ticks stay put while items are moved; its
    // rows also lose State_Enabled, which paint() passes on to the tick.
    _list->setEnabled(!_state.removing());
    _trashButton->setText(_state.trashButtonText());
    _trashButton->setAccessibleName(_state.trashButtonText());
    _trashButton->setEnabled(_state.canTrash());
    _progress->setText(_state.removing() ? QStringLiteral("Movendo para a Lixeira…") : QString());
}

void CleanupPage::_trash()
{
    if (!_state.canTrash())
        return;
    QPointer self(this);
    CleanupState* state = &_state;
    QPointer<CleanupState> guard(state);
    // Taken before the dialog opens, so the question shows the count and size at the moment of the
    // click.
    const QString text = _state.confirmText();
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the end of this statement, with the
    // dialog still open.
    detach([](QPointer<CleanupPage> page, QPointer<CleanupState> state, QString text) -> QCoro::Task<> {
        const bool ok = co_await confirm(page, QStringLiteral("Mover para a Lixeira?"), text, QStringLiteral("Mover"));
        // Page and state can both go away while the dialog waits for an answer, so both pointers
        // are tested before the state is used.
        if (!ok || !page || !state)
            co_return;
        co_await state->trash();
    }(self, guard, text));
}

} // namespace pellara

#include "moc_cleanup_page.cpp"
