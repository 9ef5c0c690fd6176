/*
 * Shows parsed CSV rows in a table whose column widths and row heights are worked out once, in the
 * CsvTable constructor. CsvTableModel keeps the rows and pads short ones with empty cells;
 * CellDelegate reads the text from the model and draws it. The constructor and the delegate both
 * rely on cellFont and cellLines, so the height reserved for a row matches the lines painted in
 * it. Changing the font, padding or wrapping on one side alone would cut text off or leave gaps.
 */
#include "preview/widgets/csv_table.h"

#include "ui/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace pellara {

namespace {

// Includes the padding on both sides, so text gets at most 260 - 2 * 8 = 244 pixels.
constexpr int maxCellWidth = 260;
constexpr int padX = 8;
constexpr int padY = 5;
constexpr int maxLines = 3;

QFont cellFont(bool header)
{
    QFont f;
    f.setPixelSize(12); // 11.5 points drawn at whole pixels
    if (header)
        f.setWeight(QFont::DemiBold);
    return f;
}

// The cell's text laid out in at most three lines within `width`, the last one elided.
QStringList cellLines(const QString& text, const QFont& font, int width)
{
    QStringList out;
    const QFontMetrics fm(font);
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QStringList paragraphs = flat.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && out.size() < maxLines; ++p) {
        QTextLayout layout(paragraphs.at(p), font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // How many characters fit is known only after the width is set, so textStart and
            // textLength are read after this.
            line.setLineWidth(width);
            const QString part = paragraphs.at(p).mid(line.textStart(), line.textLength());
            // With two lines already out, the third gathers everything left, later paragraphs
            // included: "a\nb\nc\nd" gives "a", "b" and "c d". The ellipsis appears just when that
            // rest is wider than `width`.
            if (out.size() == maxLines - 1) {
                // The last line takes the rest, cut with an ellipsis.
                QString rest = paragraphs.at(p).mid(line.textStart());
                for (int q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                out.append(fm.elidedText(rest, Qt::ElideRight, width));
                layout.endLayout();
                return out;
            }
            out.append(part);
        }
        layout.endLayout();
    }
    return out;
}

// Draws the whole cell itself, background, text and borders, without calling the base class. It
// keeps a reference to the model, which must outlive any painting.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(const CsvTableModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , _model(model)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& s = Theme::instance().scheme();
        const bool header = index.row() == 0;
        const QRect r = option.rect;
        p->save();
        if (header)
            p->fillRect(r, s.surfaceContainerHigh);
        const QFont font = cellFont(header);
        p->setFont(font);
        p->setPen(s.onSurface);
        const QFontMetrics fm(font);
        int y = r.top() + padY;
        for (const QString& line : cellLines(_model.cell(index.row(), index.column()), font, r.width() - 2 * padX)) {
            p->drawText(
                QRect(r.left() + padX, y, r.width() - 2 * padX, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.height();
        }
        // Thin borders on every edge: each cell draws its right and bottom edges, the first
        // row and column their top and left ones.
        p->setPen(QPen(s.outlineVariant, 0.5));
        p->setRenderHint(QPainter::Antialiasing);
        // Insetting by half the pen's width keeps the 0.5 pixel stroke within the cell's own
        // rectangle.
        const QRectF e = QRectF(r).adjusted(0.25, 0.25, -0.25, -0.25);
        p->drawLine(e.topRight(), e.bottomRight());
        p->drawLine(e.bottomLeft(), e.bottomRight());
        if (index.row() == 0)
            p->drawLine(e.topLeft(), e.topRight());
        if (index.column() == 0)
            p->drawLine(e.topLeft(), e.bottomLeft());
        p->restore();
    }

private:
    const CsvTableModel& _model;
};

} // namespace

CsvTableModel::CsvTableModel(QList<QStringList> rows, QObject* parent)
    : QAbstractTableModel(parent)
    , _rows(std::move(rows))
{
    // as_const keeps the loop from detaching, and so copying, a list whose data may still be
    // shared.
    for (const QStringList& row : std::as_const(_rows))
        _columns = std::max(_columns, int(row.size()));
}

int CsvTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int CsvTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : _columns;
}

QString CsvTableModel::cell(int row, int column) const
{
    // `row` must exist, as at() does not accept an index out of range. A column past the row's end
    // is allowed and gives an empty string.
    const QStringList& r = _rows.at(row);
    return column < r.size() ? r.at(column) : QString();
}

QVariant CsvTableModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return cell(index.row(), index.column());
    return {};
}

CsvTable::CsvTable(QList<QStringList> rows, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (rows.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Arquivo vazio"), this);
        QFont f = empty->font();
        f.setPixelSize(12);
        empty->setFont(f);
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        return;
    }
    _model = new CsvTableModel(std::move(rows), this);
    _table = new QTableView(this);
    _table->setAccessibleName(QStringLiteral("Tabela"));
    _table->setModel(_model);
    _table->setItemDelegate(new CellDelegate(*_model, _table));
    _table->horizontalHeader()->hide();
    _table->verticalHeader()->hide();
    _table->setShowGrid(false);
    _table->setFrameShape(QFrame::NoFrame);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setWordWrap(false);
    _table->viewport()->setAutoFillBackground(false);
    _table->setAutoFillBackground(false);

    // Sizes from the content: at most 300 rows × 40 columns, measured once.
    const int columns = _model->columnCount();
    const int rowCount = _model->rowCount();
    // No column gets narrower than 2 * 8 + 8 = 24 pixels, even if its cells are all empty.
    QList<int> widths(columns, 2 * padX + 8);
    QList<int> lines(rowCount, 1);
    for (int r = 0; r < rowCount; ++r) {
        const QFontMetrics fm(cellFont(r == 0));
        for (int c = 0; c < columns; ++c) {
            const QString text = _model->cell(r, c);
            if (text.isEmpty())
                continue;
            // Only the cell's first line counts, and at most 200 characters of it. A text 100
            // pixels wide asks for 100 + 16 + 1 = 117 pixels; one of 300 asks for 317 and is
            // capped at 260, so it has to wrap.
            const int natural = fm.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0).left(200)) + 2 * padX + 1;
            widths[c] = std::min(maxCellWidth, std::max(widths[c], natural));
        }
    }
    for (int c = 0; c < columns; ++c)
        _table->setColumnWidth(c, widths[c]);
    // Heights need a second pass because wrapping depends on a column's final width, which a later
    // row may have raised. A row's scan stops once it reaches three lines, as it can grow no
    // further.
    for (int r = 0; r < rowCount; ++r) {
        const QFont font = cellFont(r == 0);
        for (int c = 0; c < columns && lines[r] < maxLines; ++c) {
            const QString text = _model->cell(r, c);
            if (text.isEmpty())
                continue;
            // Avoids a full layout for text that plainly fits. A long text is judged by its first
            // 400 characters, normally far wider than the 244 pixels a column can offer.
            if (!text.contains(QLatin1Char('\n'))
                && QFontMetrics(font).horizontalAdvance(text.left(400)) <= widths[c] - 2 * padX)
                continue; // fits on one line
            lines[r] = std::max(lines[r], int(cellLines(text, font, widths[c] - 2 * padX).size()));
        }
        // With a font 15 pixels high, two lines need 2 * 15 + 2 * 5 + 1 = 41 pixels.
        _table->setRowHeight(r, lines[r] * QFontMetrics(font).height() + 2 * padY + 1);
    }
    layout->addWidget(_table);
}

} // namespace pellara

#include "moc_csv_table.cpp"
