/*
 * Draws a folder's items as rows with a name, a proportional bar and a size, and turns clicks and
 * keys into moves of the browser state. The list reads the state's model directly, while title,
 * progress row, buttons and error are set again by _render() on each changed(). Moves go one way,
 * from the widget to the state, and come back as that signal. The state is watched through a
 * QPointer, since it can be destroyed before the widget.
 */
#include "space/widgets/space_browser.h"

#include "core/format_bytes.h"
#include "ui/card_controls.h"
#include "ui/folder_browser_frame.h"
#include "ui/material_icon.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int rowHeight = 36;
constexpr int sizeWidth = 90;
constexpr int rowSide = FolderBrowserFrame::rowSide;

// Reads entries by row straight from the state, so the view it serves must show that state's
// model.
class SizeDelegate : public QStyledItemDelegate {
public:
    explicit SizeDelegate(const SpaceBrowserState& state, QObject* parent)
        : QStyledItemDelegate(parent)
        , _state(state)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, rowHeight }; }

    // Lays the row out from both ends: icon at the left, size column at the right, and the space
    // between them split into three fifths for the name and two fifths for the bar.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& c = Theme::instance().scheme();
        const Entry& e = _state.model().at(index.row());
        const QRect row = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected || (option.state & QStyle::State_MouseOver)) {
            // Selection wins over hover, which is only a 5% tint of the text colour.
            QColor fill = selected ? c.secondaryContainer : c.onSurface;
            if (!selected)
                fill.setAlphaF(0.05);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(QRectF(row).adjusted(rowSide / 2.0, 1, -rowSide / 2.0, -1), 8, 8);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(c.primary, 1.5));
            p->setBrush(Qt::NoBrush);
            // The extra 0.75 is half the pen's width, so the outline's outer edge meets the edge
            // of the fill and does not spill past it.
            p->drawRoundedRect(
                QRectF(option.rect).adjusted(rowSide / 2.0 + 0.75, 1.75, -rowSide / 2.0 - 0.75, -1.75), 8, 8);
        }
        const QRect icon(row.left() + rowSide, row.top() + (row.height() - 20) / 2, 20, 20);
        paintMaterialIcon(*p, icon, e.isDir ? QStringLiteral("folder") : QStringLiteral("insert_drive_file"),
            e.isDir ? QColor(folderBlue) : c.onSurfaceVariant, 20);
        // The + 1 makes up for QRect::right() being left + width - 1.
        const QRect sizeRect(row.right() - rowSide - sizeWidth + 1, row.top(), sizeWidth, row.height());
        const int left = icon.right() + 10;
        // With 200 pixels left the name gets 120 and the bar 80 - 12 = 68. In a very narrow row
        // the max() calls give zero widths instead of negative ones.
        const int rest = std::max(0, sizeRect.left() - 16 - left);
        const QRect name(left, row.top(), rest * 3 / 5, row.height());
        const QRectF bar(name.right() + 12, row.top() + (row.height() - 8) / 2.0, std::max(0, rest * 2 / 5 - 12), 8);
        p->setFont(option.font);
        p->setPen(selected ? c.onSecondaryContainer : c.onSurface);
        p->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(displayName(e.name), Qt::ElideRight, name.width()));
        QColor track = c.onSurface;
        track.setAlphaF(0.08);
        p->setPen(Qt::NoPen);
        p->setBrush(track);
        p->drawRoundedRect(bar, 4, 4);
        // An item of 250 against a largest of 1000 fills a quarter of the bar, 17 of 68 pixels.
        // The clamp keeps the fill inside the track for any size.
        const double value = std::clamp(double(e.size) / double(_state.scale()), 0.0, 1.0);
        const qreal filled = bar.width() * value;
        // Less than a pixel is left out, so tiny items show an empty track.
        if (filled >= 1) {
            // A fill narrower than 8 pixels gets a smaller radius, since its corners cannot be
            // wider than half of it: 3 pixels give 1.5.
            const qreal radius = std::min<qreal>(4, filled / 2);
            p->setBrush(c.primary);
            p->drawRoundedRect(QRectF(bar.left(), bar.top(), filled, bar.height()), radius, radius);
        }
        p->setPen(c.onSurfaceVariant);
        p->drawText(sizeRect, Qt::AlignVCenter | Qt::AlignRight, formatBytes(e.size));
        p->restore();
    }

private:
    const SpaceBrowserState& _state;
};

class SizeListView : public QListView {
public:
    // Must be set before the list gets input, since the handlers call it without a check.
    std::function<void(int)> openRow;
    using QListView::QListView;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The row is taken before the base class handles the release, and opened after it, because
        // opening a folder empties the model under the view.
        const QModelIndex index = indexAt(event->position().toPoint());
        QListView::mouseReleaseEvent(event);
        if (index.isValid() && event->button() == Qt::LeftButton)
            openRow(index.row());
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter opens the current row and stops here; other keys keep the list's own handling,
        // such as moving with the arrows.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            openRow(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

SpaceBrowser::SpaceBrowser(
    SpaceBrowserState& state, std::function<void()> back, std::function<void(const QString&)> navigate, QWidget* parent)
    : FolderBrowserFrame(QStringLiteral("Voltar"), QStringLiteral("Medir de novo"), parent)
    , _state(&state)
    , _back(std::move(back))
    , _navigate(std::move(navigate))
{
    setAccessibleName(QStringLiteral("Espaço de ") + state.title());
    if (!state.server()) {
        // Only for this computer, as a server's folder cannot be shown in the files section;
        // `_explorer` stays null there.
        _explorer = new PillButton(
            PillKind::outlined, QStringLiteral("folder_open"), QStringLiteral("Abrir no Explorer"), this);
        header()->addSpacing(6);
        header()->addWidget(_explorer);
        connect(_explorer, &QPushButton::clicked, this, [this] {
            if (_state && _navigate)
                _navigate(_state->folder());
        });
    }

    _measuring = new QWidget(this);
    auto* measuring = new QVBoxLayout(_measuring);
    measuring->setContentsMargins(rowSide, 0, rowSide, 0);
    measuring->setSpacing(6);
    measuring->addWidget(new ThinProgress(_measuring));
    measuring->addWidget(
        dimLabel(QStringLiteral("Medindo… as pastas vão aparecendo conforme ficam prontas."), _measuring, 12));
    // The whole row is one widget, so _render() shows or hides the progress line and its text
    // together.
    addProgressRow(_measuring);

    auto* rows = new SizeListView(this);
    rows->setModel(&state.model());
    rows->setAccessibleName(QStringLiteral("Itens por tamanho"));
    // The list owns the delegate, which therefore goes with it.
    rows->setItemDelegate(new SizeDelegate(state, rows));
    rows->openRow = [this](int row) {
        if (_state)
            _state->open(row);
    };
    setList(rows);

    connect(&state, &SpaceBrowserState::changed, this, &SpaceBrowser::_render);
    connect(&Theme::instance(), &Theme::changed, this, &SpaceBrowser::_render);
    // The state began measuring in its own constructor, before these connections, so the first
    // drawing has to be asked for.
    _render();
}

void SpaceBrowser::backRequested()
{
    _back();
}

void SpaceBrowser::upRequested()
{
    if (_state)
        _state->up();
}

void SpaceBrowser::refreshRequested()
{
    if (_state)
        _state->refresh();
}

bool SpaceBrowser::measuringShown() const
{
    // Asks for the widget's own hidden flag, which gives the right answer even while the window is
    // not shown.
    return !_measuring->isHidden();
}

void SpaceBrowser::_render()
{
    // A theme change can still call this after the state is gone.
    if (!_state)
        return;
    const SpaceBrowserState& s = *_state;
    upButton()->setEnabled(s.folder() != QLatin1String("/"));
    setTitle(s.title() + QStringLiteral("  ›  ") + displayName(s.folder()));
    _measuring->setVisible(s.measuring());
    // An error takes the place of the list, even when some items had arrived. The empty notice
    // waits for the end of the measurement, so a folder just opened shows an empty list and the
    // progress row.
    if (s.error())
        showError(*s.error());
    else if (s.model().size() == 0 && !s.measuring())
        showEmpty();
    else
        showList();
    // Every bar is drawn against the largest entry, which may just have changed.
    list()->viewport()->update();
}

} // namespace pellara

#include "moc_space_browser.cpp"
