#pragma once
// How the files pane draws its items: the geometry of a row (shared by painting and hit
// tests), the delegates of the rows (tree and list modes, the columns view's last column) and
// of the icon grid, and the header above the rows.

#include "files/files_pane_state.h"
#include "files/keyboard_nav.h"

#include <QRect>
#include <QStyledItemDelegate>
#include <QWidget>

namespace pellara {

class EntryModel;
class ItemPictures;

namespace detail {

inline constexpr int rowHeight = KeyboardNav::rowHeight;
inline constexpr int gridIcon = 72;
inline constexpr int gridPadding = 12;
inline constexpr int gridMinCell = 128;
// The least room a row keeps for the name before the size and date columns give way.
inline constexpr int nameMinWidth = 120;

// Geometry of a row, shared by painting and hit tests.
struct RowGeometry {
    QRect arrow; // empty outside tree mode
    QRect icon;
    QRect name;
    QRect size; // empty when the row is too narrow for it
    QRect date; // empty when the row is too narrow for it
};

RowGeometry rowGeometry(const QRect& r, ViewMode mode, bool columnsStyle, int depth);

// Geometry of an icon grid cell, shared by painting and the grid's layout: the picture and
// under it the name's two lines.
struct GridGeometry {
    QRect icon;
    QRect label;
};

// The font of the names under the icons.
QFont gridLabelFont(const QFont& base);
// A cell's height for its width: square, but never less than the picture and two lines of
// the name with the spacing around them, so a name never runs into the row below.
int gridCellHeight(int width, const QFontMetrics& label);
GridGeometry gridGeometry(const QRect& cell, const QFontMetrics& label);

class RowDelegate : public QStyledItemDelegate {
public:
    // List rows and the columns style show system icons.
    RowDelegate(FilesPaneState& state, bool columnsStyle, EntryModel& model, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 200, rowHeight }; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FilesPaneState& _state;
    bool _columnsStyle;
    ItemPictures& _pictures;
};

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(FilesPaneState& state, ItemPictures& pictures, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FilesPaneState& _state;
    ItemPictures& _pictures;
};

// The header above the rows of tree and list modes.
class RowHeader : public QWidget {
public:
    explicit RowHeader(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace detail
} // namespace pellara
