/*
 * Lists the folders of the PATH in order, with a field to add one and a button on some rows to
 * move a folder to the front. The view never starts a load: it draws whatever pathState() says and
 * draws again on pathChanged. Typed folders and promoted ones both go through _add to
 * EnvPageState::addPathFolder. The list is thrown away and rebuilt at each rendering, so widgets
 * found in it are good only until the next one.
 */
#include "env/widgets/path_view.h"

#include "env/env_page_state.h"
#include "ui/page_buttons.h"
#include "ui/page_frame.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pellara {

// Keeps a reference to the state, which must outlive the view.
PathView::PathView(EnvPageState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(10);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setPlaceholderText(QStringLiteral("Adicionar uma pasta ao PATH, ex.: ~/go/bin"));
    _field->setAccessibleName(QStringLiteral("Pasta para o PATH"));
    _field->setMinimumHeight(34);
    _addButton = new PageButton(PageButton::Style::outlined, QStringLiteral("Adicionar"), {}, this);
    addRow->addWidget(_field, 1);
    addRow->addWidget(_addButton);
    root->addLayout(addRow);

    _frame = new PageFrame(this);
    root->addWidget(_frame, 1);

    // The button and Enter do the same, and both read the field at the moment of the click or key
    // press.
    connect(_addButton, &QPushButton::clicked, this, [this] { _add(_field->text()); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _add(_field->text()); });
    connect(&_state, &EnvPageState::pathChanged, this, &PathView::_render);
    // The style sheet of the field can simply be replaced, but the marks get their colour while
    // the rows are built, so a new theme needs a new rendering as well.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        _restyle();
        _render();
    });
    _restyle();
    // Draws what the state holds already; a PATH that was read before this view existed would
    // bring no signal.
    _render();
}

void PathView::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 8px; padding: 4px 10px; }"
                       "QLineEdit:focus { border: 2px solid %4; }")
            .arg(s.surfaceContainerLowest.name(), s.onSurface.name(), s.outline.name(), s.primary.name()));
}

// Gives "list" for a loaded PATH, even one without folders, and "pending" or "failed" otherwise.
QString PathView::shownState() const
{
    return _frame->faceName("pending", "list", "failed", "list");
}

QString PathView::errorText() const
{
    return _frame->message();
}

// One string per row, its parts joined by spaces in the order they were created: position, folder,
// mark, then "+" for a promote button. A second folder that can be promoted gives "2 /usr/bin +".
QStringList PathView::rowTexts() const
{
    QStringList out;
    if (!_frame->scrolled())
        return out;
    // Finds the rows by the object name that _render gives them; the two must stay the same.
    for (QWidget* row : _frame->scrolled()->findChildren<QWidget*>(QStringLiteral("pathRow"))) {
        QStringList parts;
        for (QLabel* label : row->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                parts << label->text();
        if (row->findChild<PageButton*>())
            parts << QStringLiteral("+");
        out << parts.join(QLatin1Char(' '));
    }
    return out;
}

// Only rows that can be promoted have a button, so an index here is not a row's index.
QList<PageButton*> PathView::promoteButtons() const
{
    return _frame->scrolled() ? _frame->scrolled()->findChildren<PageButton*>() : QList<PageButton*>();
}

// The field is cleared only when the state takes the folder; a refused text stays there to be
// corrected.
void PathView::_add(const QString& text)
{
    if (_state.addPathFolder(text))
        _field->clear();
}

void PathView::_render()
{
    // Until there is a list to draw, the frame shows the waiting or the error face and nothing
    // below runs, so path() is used only after a successful load.
    if (!_frame->showLoad(_state.pathState(), QStringLiteral("Não consegui ler o PATH.\n") + _state.pathError()))
        return;
    const ColorScheme& s = Theme::instance().scheme();
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    // Built apart from the frame and handed over complete at the end, replacing the earlier rows
    // in one step.
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(0);
    for (const PathEntry& e : _state.path()) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("pathRow"));
        row->setMinimumHeight(32);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        line->setSpacing(12);
        auto* position = mutedLabel(QString::number(e.position), row);
        // A fixed width with right alignment lines up the numbers, so the folders begin in one
        // column whether the position is 9 or 10.
        position->setFixedWidth(30);
        position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* folder = new QLabel(e.folder, row);
        // A folder name may hold characters that would otherwise be taken for markup.
        folder->setTextFormat(Qt::PlainText);
        folder->setFont(mono);
        folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(position);
        line->addWidget(folder, 1);
        // Missing wins over repeated: a folder that is both shows only "não existe mais". Without
        // either the text is empty and no label is made.
        const QString mark = e.missing ? QStringLiteral("não existe mais")
            : e.repeated               ? QStringLiteral("repetida")
                                       : QString();
        if (!mark.isEmpty()) {
            auto* markLabel = new QLabel(mark, row);
            markLabel->setStyleSheet(QStringLiteral("color: %1;").arg(s.error.name()));
            line->addWidget(markLabel);
        }
        if (e.canPromote) {
            auto* promote = new PageButton(PageButton::Style::text, QStringLiteral("Pôr em primeiro"), {}, row);
            // The visible text is the same on each such button, so the accessible name adds the
            // folder to tell them apart.
            promote->setAccessibleName(QStringLiteral("Pôr em primeiro: ") + e.folder);
            // Copied for the handler, because e refers to an entry in the state's list, which may
            // have been replaced by the time of the click.
            const QString folderText = e.folder;
            connect(promote, &QPushButton::clicked, this, [this, folderText] { _add(folderText); });
            line->addWidget(promote);
        }
        list->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    list->addStretch(1);
    // The content has to be in place before the frame is told to show it.
    _frame->setScrolled(content);
    _frame->showContent();
}

} // namespace pellara

#include "moc_path_view.cpp"
