/*
 * Builds the header and a stacked body whose pages are the error, the empty note, the loading line
 * and the subclass's list. Buttons and keys are passed to the subclass's virtual request methods;
 * it answers by loading a folder and calling `setTitle` and one of the show methods. The current
 * page of the stack is the sole record of the state, which `shownState` reads back.
 */
#include "ui/folder_browser_frame.h"

#include "ui/card_controls.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellara {

FolderBrowserFrame::FolderBrowserFrame(const QString& backTip, const QString& refreshTip, QWidget* parent)
    : QWidget(parent)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 12, 0, 0);
    _layout->setSpacing(8);

    _header = new QHBoxLayout;
    _header->setContentsMargins(rowSide - 6, 0, rowSide, 0);
    _header->setSpacing(4);
    auto* back = new PillButton(PillKind::icon, QStringLiteral("arrow_back"), backTip, this);
    _up = new PillButton(PillKind::icon, QStringLiteral("arrow_upward"), QStringLiteral("Pasta acima"), this);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    _title->setMinimumWidth(40);
    // The title's own text must not dictate the header's width, or a long name would keep the
    // window from shrinking; the label takes what is left and `_elideTitle` cuts to it.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    auto* refresh = new PillButton(PillKind::icon, QStringLiteral("refresh"), refreshTip, this);
    _header->addWidget(back);
    _header->addWidget(_up);
    _header->addSpacing(6);
    _header->addWidget(_title, 1);
    _header->addWidget(refresh);
    _layout->addLayout(_header);

    _body = new QStackedWidget(this);
    _error = errorLabel(QString(), _body);
    _error->setAlignment(Qt::AlignCenter);
    _error->setContentsMargins(24, 24, 24, 24);
    _empty = centredBox(dimLabel(QStringLiteral("Pasta vazia"), _body, 14), _body);
    // The first page added becomes the current one, so `shownState` reports "error" until a show
    // method is called.
    _body->addWidget(_error);
    _body->addWidget(_empty);
    _layout->addWidget(_body, 1);

    // The lambdas reach the pure virtual methods at click time, when the subclass is fully
    // constructed.
    connect(back, &QPushButton::clicked, this, [this] { backRequested(); });
    connect(_up, &QPushButton::clicked, this, [this] { upRequested(); });
    connect(refresh, &QPushButton::clicked, this, [this] { refreshRequested(); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { restyleLabels(this); });
}

void FolderBrowserFrame::addProgressRow(QWidget* row)
{
    // Inserted right above the body, so a later row lands below the earlier ones.
    _layout->insertWidget(_layout->indexOf(_body), row);
}

// Adds the list as a page without showing it; the subclass still calls `showList`. Uniform sizes
// let the view measure one row for the whole list, so the delegate must give its rows equal
// heights.
void FolderBrowserFrame::setList(QListView* list)
{
    _list = list;
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setMouseTracking(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    _body->addWidget(_list);
}

void FolderBrowserFrame::setTitle(const QString& title)
{
    // Kept whole because the label holds a cut copy, from which a wider header could not restore
    // the rest.
    _fullTitle = title;
    _title->setToolTip(title);
    _title->setAccessibleName(title);
    _elideTitle();
}

void FolderBrowserFrame::_elideTitle()
{
    // The floor of 40 matches the label's minimum width. Cutting in the middle keeps both the
    // start and the end of the name.
    _title->setText(_title->fontMetrics().elidedText(_fullTitle, Qt::ElideMiddle, std::max(40, _title->width())));
}

QString FolderBrowserFrame::shownState() const
{
    QWidget* shown = _body->currentWidget();
    if (shown == _error)
        return QStringLiteral("error");
    // `_loading` stays null until the first `showLoading`, so a null current page must not be
    // taken for it.
    if (shown && shown == _loading)
        return QStringLiteral("loading");
    return shown == _empty ? QStringLiteral("empty") : QStringLiteral("entries");
}

void FolderBrowserFrame::showError(const QString& text)
{
    _error->setText(text);
    _body->setCurrentWidget(_error);
}

void FolderBrowserFrame::showLoading()
{
    // Built on first use and reused afterwards.
    if (!_loading) {
        auto* line = new ThinProgress(_body);
        line->setFixedWidth(160);
        _loading = centredBox(line, _body);
        _body->addWidget(_loading);
    }
    _body->setCurrentWidget(_loading);
}

void FolderBrowserFrame::showEmpty()
{
    _body->setCurrentWidget(_empty);
}

void FolderBrowserFrame::showList()
{
    // Does nothing before `setList`, leaving the current page in place.
    if (_list)
        _body->setCurrentWidget(_list);
}

// Receives keys that the focused child left unhandled. Alt must be the sole modifier for Up, while
// Backspace works with or without modifiers.
void FolderBrowserFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || (event->key() == Qt::Key_Up && event->modifiers() == Qt::AltModifier)) {
        upRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FolderBrowserFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _elideTitle(); // the title is cut to the new width
}

} // namespace pellara

#include "moc_folder_browser_frame.cpp"
