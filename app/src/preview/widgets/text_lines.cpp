/*
 * Shows text as a list of equally high, single-line rows with coloured runs. TextLinesModel keeps
 * the text whole and records where each line starts, so a line is cut out only when asked for.
 * LineDelegate fetches a row's line while painting, splits it with lineRuns and draws the parts
 * side by side. It reads the colours at each paint, so a theme change needs just a repaint.
 */
#include "preview/widgets/text_lines.h"

#include "preview/line_style.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>

namespace pellara {

namespace {

QFont monoFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFamilies({ QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono"), f.family() });
    f.setPixelSize(11);
    return f;
}

class LineDelegate : public QStyledItemDelegate {
public:
    // The row height is fixed here: 11 * 1.45 = 15.95, rounded up to 16 pixels. The 11 has to
    // match the pixel size set in monoFont.
    LineDelegate(const TextLinesModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , _model(model)
        , _font(monoFont())
        , _height(int(std::ceil(11 * 1.45)))
    {
    }

    // The height must be the same for every row because TextLines declares uniform item sizes. The
    // width is nominal, as the horizontal scroll bar is off.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return { 1, _height }; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ColorScheme& s = Theme::instance().scheme();
        const QString line = _model.line(index.row());
        p->save();
        p->setFont(_font);
        const QFontMetrics fm(_font);
        int x = option.rect.left();
        const int baseline = option.rect.top() + (_height - fm.height()) / 2 + fm.ascent();
        for (const LineRun& run : lineRuns(line, _model.yaml())) {
            const QString part = line.mid(run.start, run.length);
            p->setPen(run.role == LineRole::comment ? s.onSurfaceVariant
                    : run.role == LineRole::key     ? s.primary
                                                    : s.onSurface);
            p->drawText(x, baseline, part);
            x += fm.horizontalAdvance(part);
            // Parts further right would not be visible, so a long line stops being drawn at the
            // row's edge.
            if (x > option.rect.right())
                break;
        }
        p->restore();
    }

private:
    const TextLinesModel& _model;
    QFont _font;
    int _height;
};

} // namespace

TextLinesModel::TextLinesModel(const QString& text, const QString& fileName, QObject* parent)
    : QAbstractListModel(parent)
    , _text(text)
    , _yaml(isYamlName(fileName))
{
    // There is one start per row: "a\nb\n" gives 0, 2 and 4, so three rows with the last one
    // empty. An empty text still has one row.
    _starts.append(0);
    for (qsizetype i = _text.indexOf(QLatin1Char('\n')); i >= 0; i = _text.indexOf(QLatin1Char('\n'), i + 1))
        _starts.append(i + 1);
}

QString TextLinesModel::line(int row) const
{
    const qsizetype start = _starts.at(row);
    // The end leaves out the line feed. In "ab\ncd" the starts are 0 and 3, so row 0 ends at 3 - 1
    // = 2 and row 1 at the text's size, 5.
    const qsizetype end = row + 1 < _starts.size() ? _starts.at(row + 1) - 1 : _text.size();
    const qsizetype length = end - start;
    // Only what is drawn is copied out of the text.
    if (length > shownLineLimit)
        return shownLine(_text.mid(start, shownLineLimit + 1));
    return _text.mid(start, length);
}

int TextLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_starts.size());
}

QVariant TextLinesModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return line(index.row());
    return {};
}

TextLines::TextLines(const QString& text, const QString& fileName, QWidget* parent)
    : QListView(parent)
    , _model(new TextLinesModel(text, fileName, this))
{
    setAccessibleName(QStringLiteral("Conteúdo do arquivo"));
    setModel(_model);
    setItemDelegate(new LineDelegate(*_model, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(8, 8, 8, 8);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(&Theme::instance(), &Theme::changed, viewport(), qOverload<>(&QWidget::update));
}

} // namespace pellara

#include "moc_text_lines.cpp"
