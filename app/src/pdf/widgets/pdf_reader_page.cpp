/*
 * Builds the reader's window content and connects three parts: the state that decides, the pages
 * view that shows, and the thumbnails column. A button, shortcut or thumbnail asks _state for a
 * page or zoom factor, and only a value it returns is passed to _pages. The pages view reports the
 * page and zoom it really reached, which go back into _state, and the state's changed signal runs
 * _render() to refresh the controls. Opening is asynchronous, so the state and the thumbnails get
 * the document only when openFinished arrives with the view ready.
 */
#include "pdf/widgets/pdf_reader_page.h"

#include "pdf/widgets/pdf_pages_view.h"
#include "pdf/widgets/pdf_thumbnails.h"
#include "ui/theme.h"
#include "ui/tool_button.h"
#include "ui/viewer_bar.h"
#include "ui/viewer_dialog.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace pellara {

namespace {

// A one-pixel separator: the thickness is fixed across the given orientation and the layout sets
// the length. The colour is read at each paint, so a repaint after a theme change picks up the new
// one.
class Rule : public QWidget {
public:
    explicit Rule(Qt::Orientation o, QWidget* parent)
        : QWidget(parent)
    {
        if (o == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Theme::instance().scheme().outlineVariant);
    }
};

} // namespace

PdfReaderPage::PdfReaderPage(const PdfSource& source, QWidget* parent)
    : QWidget(parent)
    , _source(source)
{
    setAccessibleName(QStringLiteral("Leitor de PDF"));
    setFocusPolicy(Qt::StrongFocus);
    // Margin 8, keyboard focus taken, no fitting to the width; the spacing is left at -1 and so
    // equals the margin.
    _pages = new PdfPagesView(source, { 8, true, false }, this);

    // The button only changes the state; its look and the column's visibility follow through
    // _render().
    _toggle = new ToolButton(QStringLiteral("view_sidebar"), QString(), [this] { _state.toggleThumbnails(); });
    _toggle->setMirrored(true);
    auto* zoomOut
        = new ToolButton(QStringLiteral("remove"), QStringLiteral("Reduzir (Ctrl+-)"), [this] { _zoom(false); });
    zoomOut->setAccessibleName(QStringLiteral("Reduzir"));
    _percent = new QLabel;
    _percent->setFixedWidth(44);
    _percent->setAlignment(Qt::AlignCenter);
    auto* zoomIn = new ToolButton(QStringLiteral("add"), QStringLiteral("Aumentar (Ctrl+=)"), [this] { _zoom(true); });
    zoomIn->setAccessibleName(QStringLiteral("Aumentar"));
    auto* fit
        = new ToolButton(QStringLiteral("fit_screen"), QStringLiteral("Página inteira (Ctrl+0)"), [this] { _fit(); });
    fit->setAccessibleName(QStringLiteral("Página inteira"));
    auto* gap = new QWidget;
    gap->setFixedWidth(12);
    auto* previous = new ToolButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Página anterior"), [this] {
        if (const auto page = _state.previous())
            _pages->goToPage(*page);
    });
    previous->setAccessibleName(QStringLiteral("Página anterior"));
    _input = new QLineEdit;
    _input->setAccessibleName(QStringLiteral("Página"));
    _input->setFixedWidth(46);
    _input->setAlignment(Qt::AlignCenter);
    // The pattern also accepts an empty text, so the field can be cleared and Return still
    // arrives: QLineEdit holds back returnPressed while the validator rejects the input.
    _input->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _input));
    _input->setText(_state.pageInput());
    // QLineEdit has no signal for gaining focus, so eventFilter() watches for it.
    _input->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText(), so _render() writing the
    // field does not feed back into the state.
    connect(_input, &QLineEdit::textEdited, this, [this](const QString& text) { _state.setInputText(text); });
    connect(_input, &QLineEdit::returnPressed, this, [this] {
        _state.setInputText(_input->text());
        if (const auto page = _state.submit())
            _pages->goToPage(*page);
    });
    _count = new QLabel;
    _count->setContentsMargins(6, 0, 2, 0);
    auto* next = new ToolButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Próxima página"), [this] {
        if (const auto page = _state.next())
            _pages->goToPage(*page);
    });
    next->setAccessibleName(QStringLiteral("Próxima página"));
    QList<QWidget*> actions { zoomOut, _percent, zoomIn, fit, gap, previous, _input, _count, next };
    if (!source.fromBytes()) {
        // The path is copied for the button's callback, because source is a reference that may be
        // gone by the time of a click: openPdfReader() passes a temporary.
        const QString path = source.path;
        _openOutside = viewerTextButton(
            QStringLiteral("open_in_new"), QStringLiteral("Abrir em outro app"),
            [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }, nullptr);
        actions.append(_openOutside);
    }
    _bar = new ViewerBar(source.title, _toggle, actions, this);

    _thumbs = new PdfThumbnails([this](int page) { _go(page); }, this);
    _rule = new Rule(Qt::Vertical, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_bar);
    column->addWidget(new Rule(Qt::Horizontal, this));
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(_thumbs);
    body->addWidget(_rule);
    // The pages take all the spare width; the thumbnails and the rule keep their fixed widths.
    body->addWidget(_pages, 1);
    column->addLayout(body, 1);

    // Scrolling and jumps both end up here, so the state and the marked thumbnail follow the page
    // actually shown rather than the one asked for.
    connect(_pages, &PdfPagesView::pageChanged, this, [this](int page) {
        _state.setPageChanged(page);
        _thumbs->setCurrentPage(page);
    });
    connect(_pages, &PdfPagesView::zoomChanged, this, [this](double factor) {
        // The percentage follows after the current frame, while the reader is still shown.
        QTimer::singleShot(0, this, [this, factor] { _state.setZoomFactor(factor); });
    });
    connect(&_state, &PdfReaderState::changed, this, &PdfReaderPage::_render);
    // The thumbnails wait until the first page is on screen: they never compete with it.
    connect(_pages, &PdfPagesView::firstPagePainted, this, [this] { _thumbs->model().start(); });
    // Thumbnails drawn for an assumed page size have to be compared with the measured one.
    connect(_pages, &PdfPagesView::pageSizesChanged, this, [this] { _thumbs->model().pageSizesChanged(); });

    const auto shortcut = [this](QKeySequence key, std::function<void()> fn) {
        auto* s = new QShortcut(key, this);
        // The keys work while the focus is on the reader or one of its children, the page field
        // included, and leave the rest of the window alone.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(fn));
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { _close(); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { _close(); });
    // Both forms are bound because on many keyboards plus is typed as Shift and the equals key.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { _zoom(true); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { _zoom(true); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { _zoom(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { _fit(); });

    connect(_pages, &PdfPagesView::openFinished, this, [this] {
        // After a failed opening the state is never told of a document and the thumbnails stay
        // hidden, while the pages view shows the error.
        if (!_pages->ready())
            return;
        _state.setDocumentReady(_pages->pageCount());
        _thumbs->setDocument(_pages->documentRef());
        // Called directly because the column's visibility also depends on _pages->ready(), which
        // is not part of the state.
        _render();
    });
    _render();
}

PdfReaderPage::~PdfReaderPage()
{
    // The thumbnails' renderer reads the document the pages view owns: it goes first.
    delete _thumbs;
}

void PdfReaderPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shortcuts need the focus inside the reader. It goes to the reader itself, not to the
    // page field, so typing does not start editing a page number.
    setFocus(Qt::OtherFocusReason);
}

bool PdfReaderPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _input) {
        if (event->type() == QEvent::FocusIn)
            _state.setInputFocused(true);
        else if (event->type() == QEvent::FocusOut) {
            // The state learns of the lost focus before its text is read back, so the field shows
            // what the state now holds for it.
            _state.setInputFocused(false);
            _input->setText(_state.pageInput());
        }
    }
    // The event is only observed: the base class returns false, and the field still handles its
    // own focus change.
    return QWidget::eventFilter(watched, event);
}

void PdfReaderPage::_render()
{
    const bool shown = _state.thumbnailsShown();
    _toggle->setToolTip(shown ? QStringLiteral("Esconder miniaturas") : QStringLiteral("Mostrar miniaturas"));
    _toggle->setAccessibleName(_toggle->toolTip());
    _toggle->setActive(shown);
    // The user's choice alone is not enough: without a ready document there is nothing to list.
    _thumbs->setVisible(shown && _pages->ready());
    _rule->setVisible(_thumbs->isVisible());
    _percent->setText(QString::number(_state.zoomPercent()) + QLatin1Char('%'));
    // Equal text is left alone, since setText() would move the cursor to the end and drop the
    // selection while the user is typing.
    if (_input->text() != _state.pageInput())
        _input->setText(_state.pageInput());
    _count->setText(QStringLiteral("de ") + QString::number(_state.pageCount()));
}

void PdfReaderPage::_go(int page)
{
    if (const auto n = _state.go(page))
        _pages->goToPage(*n);
}

void PdfReaderPage::_zoom(bool in)
{
    // The page shown stays in view across the new layout.
    const int page = _state.currentPage();
    // The factor comes from the pages view, not from the state's own copy, which zoomChanged
    // updates only a turn of the event loop later. Two quick steps therefore build on each other.
    if (const auto factor = _state.zoom(_pages->zoom(), in)) {
        _pages->setZoom(*factor);
        _keepPage(page);
    }
}

void PdfReaderPage::_fit()
{
    if (!_state.viewReady())
        return;
    // Read before the zoom changes, because the new layout can put another page under the
    // current-page line and report it to the state.
    const int page = _state.currentPage();
    _pages->setZoom(_pages->fitFactor());
    _keepPage(page);
}

void PdfReaderPage::_keepPage(int page)
{
    // Now, and again once the new zoom's scroll bars have settled the viewport's size.
    _pages->goToPage(page);
    // The timer is tied to this reader, so it does not fire once the reader is destroyed.
    QTimer::singleShot(0, this, [this, page] { _pages->goToPage(page); });
}

void PdfReaderPage::_close()
{
    // A reader placed outside a viewer dialog has nothing to close, and the request is ignored.
    if (ViewerDialog* dialog = ViewerDialog::of(this))
        dialog->requestClose();
}

ViewerDialog* openPdfReader(
    QWidget* context, const QString& title, const std::optional<QByteArray>& bytes, const QString& path)
{
    // The temporary source may end with this call: the page keeps its own copy in _source.
    return showViewerDialog(context, new PdfReaderPage(PdfSource { title, bytes, path }));
}

} // namespace pellara

#include "moc_pdf_reader_page.cpp"
