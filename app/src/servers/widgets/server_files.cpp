/*
 * Shows one remote folder as a list and passes what the user does back to the RemoteFiles object
 * behind it. Row clicks, keys, the typed path and cancel call methods there; its changed signal
 * runs _render(), which redraws title, buttons, progress and list from the current state. The list
 * view and its delegate both use rowRects(), so the painted button and the clickable one are the
 * same area. The state is held through a QPointer and tested before use, because the view may
 * still be there when it is gone.
 */
#include "servers/widgets/server_files.h"

#include "core/format_bytes.h"
#include "files/file_clipboard.h"
#include "files/file_ops.h"
#include "files/file_views.h"
#include "platform/ssh.h"
#include "ui/card_controls.h"
#include "ui/folder_browser_frame.h"
#include "ui/material_icon.h"
#include "ui/message_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int rowHeight = 34;
constexpr int sizeWidth = 90;
constexpr int dateWidth = 140;
constexpr int buttonWidth = 34;
constexpr int rowSide = FolderBrowserFrame::rowSide;

const QString downloadTip = QStringLiteral("Baixar para este computador (Ctrl+D)");

struct RowRects {
    QRect icon, name, size, date, button;
};

// Lays the row out from its right edge inwards; the name takes the width left over. QRect::right()
// is left + width - 1, hence the + 1 on the button. For a row 600 px wide at x = 0, with s for
// rowSide, the button starts at 566 - s, the date at 418 - s, the size at 316 - s, and the name is
// 275 - 2s wide. In a very narrow row the name gets 0 rather than a negative width.
RowRects rowRects(const QRect& row)
{
    RowRects r;
    r.button = QRect(row.right() - rowSide - buttonWidth + 1, row.top(), buttonWidth, row.height());
    r.date = QRect(r.button.left() - 8 - dateWidth, row.top(), dateWidth, row.height());
    r.size = QRect(r.date.left() - 12 - sizeWidth, row.top(), sizeWidth, row.height());
    r.icon = QRect(row.left() + rowSide, row.top() + (row.height() - 20) / 2, 20, 20);
    r.name = QRect(r.icon.right() + 10, row.top(), std::max(0, r.size.left() - 12 - r.icon.right() - 10), row.height());
    return r;
}

// Paints from the Entry at the row's position, not through item roles. The model is kept by
// reference, so it has to exist for as long as rows are painted. canDownload is asked at every
// paint, so a repaint is enough to update the button's look.
class RemoteDelegate : public QStyledItemDelegate {
public:
    RemoteDelegate(const EntryListModel& model, std::function<bool()> canDownload, QObject* parent)
        : QStyledItemDelegate(parent)
        , _model(model)
        , _canDownload(std::move(canDownload))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, rowHeight }; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& c = Theme::instance().scheme();
        const Entry& e = _model.at(index.row());
        const RowRects r = rowRects(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        if (selected || hover) {
            QColor fill = selected ? c.secondaryContainer : c.onSurface;
            if (!selected)
                fill.setAlphaF(0.05);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(QRectF(option.rect).adjusted(rowSide / 2.0, 1, -rowSide / 2.0, -1), 8, 8);
        }
        // The 1.5 px pen is centred on its path, so the ring is inset by half of that, 0.75,
        // beyond the fill's margins; its outer edge then meets the edge of the fill.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(c.primary, 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(
                QRectF(option.rect).adjusted(rowSide / 2.0 + 0.75, 1.75, -rowSide / 2.0 - 0.75, -1.75), 8, 8);
        }
        paintMaterialIcon(*p, r.icon, e.isDir ? QStringLiteral("folder") : QStringLiteral("insert_drive_file"),
            e.isDir ? QColor(folderBlue) : c.onSurfaceVariant, 20);
        p->setFont(option.font);
        p->setPen(selected ? c.onSecondaryContainer : c.onSurface);
        const QString name = displayName(e.name);
        p->drawText(r.name, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(name, Qt::ElideRight, r.name.width()));
        p->setPen(c.onSurfaceVariant);
        p->drawText(r.size, Qt::AlignVCenter | Qt::AlignRight, e.isDir ? QStringLiteral("--") : formatBytes(e.size));
        // An entry without a modification time leaves the column blank. The 12 px shift keeps the
        // left-aligned date away from the right-aligned size beside it.
        if (e.modified)
            p->drawText(r.date.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, formatDate(*e.modified));
        QColor glyph = c.primary;
        if (!_canDownload())
            glyph = c.onSurface, glyph.setAlphaF(0.3);
        paintMaterialIcon(*p, r.button, QStringLiteral("download"), glyph, 20);
        p->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && rowRects(option.rect).button.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), downloadTip, view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    const EntryListModel& _model;
    std::function<bool()> _canDownload;
};

// Rows open on a click (folders) or download from their button; the keyboard does the same
// with Enter and Ctrl+D.
class RemoteListView : public QListView {
public:
    std::function<void(int)> openRow;
    std::function<void(int)> downloadRow;

    using QListView::QListView;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The row is looked up before the base class handles the release, and the callbacks run
        // after it, so the view finishes its own click handling before the listing can change.
        const QModelIndex index = indexAt(event->position().toPoint());
        QListView::mouseReleaseEvent(event);
        if (!index.isValid() || event->button() != Qt::LeftButton)
            return;
        if (rowRects(visualRect(index)).button.contains(event->position().toPoint()))
            downloadRow(index.row());
        else
            openRow(index.row());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && row >= 0) {
            openRow(row);
            return;
        }
        if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier && row >= 0) {
            downloadRow(row);
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

// The widgets come first, then the connections, then a first _render() for the state as it is now,
// since the signal only reports later changes. _render() uses the path, paste and transfer widgets
// and the list, so it can't run any earlier.
ServerFiles::ServerFiles(RemoteFiles& files, std::function<void()> back, OpenTerminal openTerminal, QWidget* parent)
    : FolderBrowserFrame(QStringLiteral("Voltar para a lista de servidores"), QStringLiteral("Atualizar"), parent)
    , _files(&files)
    , _back(std::move(back))
    , _openTerminal(std::move(openTerminal))
{
    setAccessibleName(QStringLiteral("Arquivos de ") + files.server().name);
    auto* terminal
        = new PillButton(PillKind::icon, QStringLiteral("terminal"), QStringLiteral("Terminal nesta pasta"), this);
    _paste = new PillButton(
        PillKind::outlined, QStringLiteral("upload"), QStringLiteral("Colar deste computador aqui"), this);
    header()->addWidget(terminal);
    header()->addSpacing(6);
    header()->addWidget(_paste);

    // The folder as a path to type over: "~", "~/x" and relative paths too; Ctrl+L reaches it.
    auto* pathRow = new QWidget(this);
    auto* pathLine = new QHBoxLayout(pathRow);
    pathLine->setContentsMargins(rowSide, 0, rowSide, 6);
    _path = new QLineEdit(pathRow);
    _path->setAccessibleName(QStringLiteral("Caminho"));
    _path->setPlaceholderText(QStringLiteral("Caminho no servidor"));
    _path->setClearButtonEnabled(false);
    pathLine->addWidget(_path);
    addProgressRow(pathRow);
    connect(_path, &QLineEdit::returnPressed, this, [this] {
        if (_files)
            _files->goTyped(_path->text());
    });
    auto* editPath = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    editPath->setContext(Qt::WidgetWithChildrenShortcut);
    connect(editPath, &QShortcut::activated, this, [this] {
        _path->setFocus(Qt::ShortcutFocusReason);
        _path->selectAll();
    });

    _transferRow = new QWidget(this);
    auto* transfer = new QHBoxLayout(_transferRow);
    transfer->setContentsMargins(rowSide, 0, rowSide, 0);
    transfer->setSpacing(12);
    auto* transferColumn = new QVBoxLayout;
    transferColumn->setSpacing(6);
    _transferText = dimLabel(QString(), _transferRow, 12);
    _transferBar = new ThinProgress(_transferRow);
    transferColumn->addWidget(_transferText);
    transferColumn->addWidget(_transferBar);
    transfer->addLayout(transferColumn, 1);
    auto* cancel
        = new PillButton(PillKind::outlined, QStringLiteral("close"), QStringLiteral("Cancelar"), _transferRow);
    cancel->setAccessibleName(QStringLiteral("Cancelar a cópia"));
    transfer->addWidget(cancel);
    addProgressRow(_transferRow);

    auto* rows = new RemoteListView(this);
    rows->setModel(&files.model());
    rows->setSelectionMode(QAbstractItemView::SingleSelection);
    rows->setAccessibleName(QStringLiteral("Itens da pasta"));
    rows->setItemDelegate(new RemoteDelegate(
        files.model(), [this] { return _files && !_files->transferring(); }, rows));
    rows->openRow = [this](int row) {
        if (_files)
            _files->open(row);
    };
    rows->downloadRow = [this](int row) { _download(row); };
    setList(rows);

    connect(terminal, &QPushButton::clicked, this, &ServerFiles::_openTerminalHere);
    connect(_paste, &QPushButton::clicked, this, &ServerFiles::_pasteClicked);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (_files)
            _files->cancelTransfer();
    });
    connect(&files, &RemoteFiles::changed, this, &ServerFiles::_render);
    connect(&Theme::instance(), &Theme::changed, this, &ServerFiles::_render);
    _render();
}

void ServerFiles::backRequested()
{
    _back();
}

void ServerFiles::upRequested()
{
    if (_files)
        _files->up();
}

void ServerFiles::refreshRequested()
{
    if (_files)
        _files->refresh();
}

// isVisible() also needs the ancestors to be visible, so the text is empty while the whole view is
// hidden, even during a copy.
QString ServerFiles::transferLine() const
{
    return _transferRow->isVisible() ? _transferText->text() : QString();
}

void ServerFiles::_render()
{
    if (!_files)
        return;
    const RemoteFiles& f = *_files;
    upButton()->setEnabled(!f.folder().isEmpty() && f.folder() != QLatin1String("/"));
    setTitle(f.server().name + QStringLiteral("  ›  ") + displayName(f.folder().isEmpty() ? QStringLiteral("~") : f.folder()));
    // Text being typed survives a render, such as one caused by copy progress, while the field has
    // focus. Once a folder is loading, the field follows the state again.
    if (!_path->hasFocus() || f.loading())
        _path->setText(f.folder());
    _paste->setEnabled(f.canPaste());

    _transferRow->setVisible(f.transferring());
    if (f.transferring()) {
        // Dereferenced unchecked: transferText() must hold a value whenever transferring() is
        // true.
        QString text = *f.transferText();
        if (f.transferBytes() > 0)
            text += QStringLiteral("  ") + formatBytes(f.transferBytes())
                + (f.transferTotal() > 0 ? QStringLiteral(" de ") + formatBytes(f.transferTotal()) : QString());
        _transferText->setText(text);
        // 512 of 2048 bytes gives 0.25, and more bytes than the total is capped at 1. Without a
        // total above 0 there is no fraction to compute, so -1 is passed instead.
        _transferBar->setFraction(
            f.transferTotal() > 0 ? std::min(1.0, double(f.transferBytes()) / double(f.transferTotal())) : -1);
    }

    // The order is the priority: an error hides a load in progress, and the empty notice appears
    // only when neither applies, so an unfinished listing isn't called empty.
    if (f.error())
        showError(*f.error());
    else if (f.loading())
        showLoading();
    else if (f.model().size() == 0)
        showEmpty();
    else
        showList();
    // Repainted explicitly because the look of the download buttons depends on transferring(),
    // which isn't part of the entries in the model.
    list()->viewport()->update();
}

void ServerFiles::_openTerminalHere()
{
    if (!_files || !_openTerminal)
        return;
    // The try covers both building the command and handing it over, so a failure becomes a message
    // instead of escaping from a slot. An empty folder is passed as no folder at all.
    try {
        const QString& folder = _files->folder();
        _openTerminal(_files->server().name,
            Ssh::loginCommand(_files->server().target(), folder.isEmpty() ? std::nullopt : std::optional(folder)));
    } catch (...) {
        MessageBar::instance().show(describeError(std::current_exception()));
    }
}

// Reached from the row button and from Ctrl+D, neither of which is disabled during a copy, so the
// check is made here. The row is also tested against the current model size before at() is called.
void ServerFiles::_download(int row)
{
    if (!_files || _files->transferring() || row < 0 || row >= _files->model().size())
        return;
    _files->download(_files->model().at(row));
}

void ServerFiles::_pasteClicked()
{
    if (!_files || !_files->canPaste())
        return;
    const QStringList paths = FileClipboard::instance().paths();
    if (paths.isEmpty()) {
        MessageBar::instance().show(
            QStringLiteral("Copie primeiro um arquivo ou pasta deste computador (Ctrl+C), depois volte aqui."));
        return;
    }
    QStringList names;
    for (const QString& path : paths)
        names << baseName(path);
    // The paths and the folder are fixed now, so the copy goes where the question said even if
    // another folder is opened before the answer. The QPointer lets a late answer do nothing once
    // the RemoteFiles is gone.
    const QString destination = _files->folder();
    QPointer<RemoteFiles> files = _files;
    askToConfirm(this, QStringLiteral("Enviar para ") + _files->server().name + QLatin1Char('?'),
        names.join(QStringLiteral(", ")) + QStringLiteral("\n\npara  ") + destination, QStringLiteral("Enviar"),
        [files, paths, destination] {
            if (files)
                files->paste(paths, destination);
        });
}

} // namespace pellara

#include "moc_server_files.cpp"
