/*
 * A separate window that previews one item of a list at a time and steps through the list with
 * buttons or keys. Each step goes through _show, which examines the path, fills in the titles and
 * tries the PDF view; the rest falls to _showContent, which tries an image, then text, then a card
 * with icon, name and size. A PDF that fails to open comes back to _showContent later. Images are
 * decoded on a worker thread, so a cancelled future and a generation number keep late results of
 * an earlier item off the screen.
 */
#include "linux/preview_panel.h"

#include "preview/env_mask.h"
#include "preview/text_sample.h"
#include "ui/material_icon.h"

#include "core/format_bytes.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "preview/preview_kind.h"
#include "services/exact_file.h"
#include "services/file_icons.h"
#include "ui/theme.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace host {

namespace {

// Positions in _pages. The constructor inserts the pages under these numbers and currentKind reads
// them back, so the order here and there must agree.
enum Page { imagePage, pdfPage, textPage, filePage };

// Files are opened by their exact bytes (services/exact_file.h), never by Qt's file names.
bool isText(const QString& path, QFile* file)
{
    // The name decides first: a recognised kind counts as text without a look at the MIME type.
    // PDF is excluded because a PDF that failed to open also arrives here, and its name must not
    // turn it into text.
    if (const auto kind = pellara::previewKindOf(path.section(QLatin1Char('/'), -1), false);
        kind && *kind != pellara::PreviewKind::pdf)
        return true;
    return mimeTypeOf(path, file).inherits(QStringLiteral("text/plain"));
}

// The head of a text file decoded as the app's own preview does (by its exact bytes); an
// environment file's values hidden the same way, since this panel has no control to reveal
// them.
QString textHead(const QString& path)
{
    const std::optional<pellara::TextSample> sample = pellara::readSampleNow(path);
    // The caller has already settled on the text page, so an unreadable sample shows as an empty
    // page, not as the file card.
    if (!sample)
        return {};
    QString text = sample->content;
    // Masked before the text leaves this function, so the widget, and with it shownText and mouse
    // selection, never holds the hidden values.
    if (pellara::previewKindOf(QFileInfo(path).fileName(), false) == pellara::PreviewKind::env)
        text = pellara::maskEnv(text);
    if (sample->truncated)
        text += QStringLiteral("\n…");
    return text;
}

} // namespace

// Draws an image whole, centred and scaled to fit, never enlarged beyond twice its size.
class PreviewImageView : public QWidget {
public:
    using QWidget::QWidget;
    // A null image empties the view, since paintEvent then draws nothing; _showContent uses that
    // while the next image loads.
    void setImage(QImage image)
    {
        _image = std::move(image);
        update();
    }
    const QImage& image() const { return _image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect area = rect().adjusted(24, 24, -24, -24);
        // The scaling keeps proportions, so comparing widths is enough to cap both sides. A 100x50
        // image in an 852x500 area would grow to 852x426; 852 exceeds 200, so it is drawn at
        // 200x100.
        QSize size = _image.size().scaled(area.size(), Qt::KeepAspectRatio);
        if (size.width() > _image.width() * 2)
            size = _image.size() * 2;
        const QRect target(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, _image);
    }

private:
    QImage _image;
};

// Qt::Window makes this a top-level window even with a parent; the parent still owns it and gives
// showItems a place to centre it.
PreviewPanel::PreviewPanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("previewPanel"));
    setWindowTitle(QStringLiteral("Pré-visualização"));
    // Closing just hides the panel, so the same object can be shown again with other items.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(480, 360);
    resize(900, 680);
    // The panel itself takes the keyboard. The buttons and the text view refuse focus, otherwise
    // they would swallow the arrows, Space and Esc meant for keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* bar = new QWidget(this);
    // _applyColors finds the bar by this name and uses the result without a null check, so both
    // places must change together.
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 8, 8, 8);
    barLayout->setSpacing(6);

    // The glyphs are drawn in the theme's colours by _applyColors.
    auto makeButton = [bar](const QString& glyph, const QString& tip) {
        auto* button = new QToolButton(bar);
        // Keeps the glyph's name with the button, so that _applyColors can redraw the icon
        // whenever the colours change.
        button->setProperty("glyph", glyph);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    _previousButton = makeButton(QStringLiteral("chevron_left"), QStringLiteral("Anterior (←)"));
    _nextButton = makeButton(QStringLiteral("chevron_right"), QStringLiteral("Próximo (→)"));
    _closeButton = makeButton(QStringLiteral("close"), QStringLiteral("Fechar (Esc)"));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    _title = new QLabel(bar);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    _title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _subtitle = new QLabel(bar);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);

    barLayout->addWidget(_previousButton);
    barLayout->addWidget(_nextButton);
    barLayout->addSpacing(8);
    barLayout->addLayout(titles, 1);
    barLayout->addWidget(_closeButton);

    _pages = new QStackedWidget(this);
    _image = new PreviewImageView(_pages);
    _pdfPage = new QWidget(_pages);
    auto* pdfLayout = new QVBoxLayout(_pdfPage);
    pdfLayout->setContentsMargins(0, 0, 0, 0);
    _text = new QPlainTextEdit(_pages);
    _text->setReadOnly(true);
    _text->setFrameShape(QFrame::NoFrame);
    _text->setFocusPolicy(Qt::NoFocus);
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _text->document()->setDocumentMargin(16);

    _filePage = new QWidget(_pages);
    auto* fileLayout = new QVBoxLayout(_filePage);
    // Two parts of the spare height go above the card and three below, which puts it a little
    // higher than the middle.
    fileLayout->addStretch(2);
    _fileIcon = new QLabel(_filePage);
    _fileIcon->setAlignment(Qt::AlignCenter);
    _fileName = new QLabel(_filePage);
    _fileName->setAlignment(Qt::AlignCenter);
    _fileName->setWordWrap(true);
    QFont nameFont = _fileName->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    nameFont.setWeight(QFont::DemiBold);
    _fileName->setFont(nameFont);
    _fileSize = new QLabel(_filePage);
    _fileSize->setAlignment(Qt::AlignCenter);
    _openButton = new QPushButton(QStringLiteral("Abrir com o aplicativo padrão"), _filePage);
    _openButton->setFocusPolicy(Qt::NoFocus);
    // Twice the 18px corner radius set in _applyColors, which gives the button fully rounded ends.
    _openButton->setMinimumHeight(36);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(_openButton);
    buttonRow->addStretch();
    fileLayout->addWidget(_fileIcon);
    fileLayout->addSpacing(12);
    fileLayout->addWidget(_fileName);
    fileLayout->addWidget(_fileSize);
    fileLayout->addSpacing(16);
    fileLayout->addLayout(buttonRow);
    fileLayout->addStretch(3);

    _pages->insertWidget(imagePage, _image);
    _pages->insertWidget(pdfPage, _pdfPage);
    _pages->insertWidget(textPage, _text);
    _pages->insertWidget(filePage, _filePage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(_pages, 1);

    connect(_previousButton, &QToolButton::clicked, this, &PreviewPanel::previous);
    connect(_nextButton, &QToolButton::clicked, this, &PreviewPanel::next);
    connect(_closeButton, &QToolButton::clicked, this, &QWidget::close);
    connect(_openButton, &QPushButton::clicked, this, [this] {
        // Before the first showItems, or after an empty list, _index is 0 with no paths, and a
        // click must not index into nothing.
        if (_index < _paths.size())
            QDesktopServices::openUrl(QUrl::fromLocalFile(_paths[_index]));
    });
    connect(&_imageLoad, &QFutureWatcher<QImage>::finished, this, [this] {
        // The finished signal also arrives for a cancelled load, and result() may be called only
        // when a result exists.
        if (_imageLoad.isCanceled() || _imageLoad.future().resultCount() == 0)
            return;
        _image->setImage(_imageLoad.result());
    });
    connect(&pellara::Theme::instance(), &pellara::Theme::changed, this, &PreviewPanel::_applyColors);
    // Must come after every widget is built, since it touches the bar, the pages, the labels and
    // the buttons.
    _applyColors();
}

PreviewPanel::~PreviewPanel()
{
    // A QtConcurrent::run task that has started cannot be interrupted, so destruction may block
    // here until the current decode ends.
    _imageLoad.cancel();
    _imageLoad.waitForFinished();
}

void PreviewPanel::showItems(const QStringList& paths, int index)
{
    _paths = paths;
    // With 5 paths an index of 9 becomes 4 and -1 becomes 0. The empty list is handled apart
    // because std::clamp needs its lower bound not to exceed the upper, which would be -1.
    _index = paths.isEmpty() ? 0 : std::clamp(index, 0, int(paths.size()) - 1);
    _show();
    // Centred over the parent only when it was hidden; while it is open, new items leave it where
    // the user put it.
    if (!isVisible()) {
        if (const QWidget* owner = parentWidget()) {
            const QRect frame = owner->frameGeometry();
            move(frame.center() - QPoint(width() / 2, height() / 2));
        }
    }
    show();
    raise();
    activateWindow();
    setFocus();
}

QString PreviewPanel::currentKind() const
{
    // Read from the page on display, so a PDF that fell back to another view is reported as what
    // replaced it.
    switch (_pages->currentIndex()) {
    case imagePage:
        return QStringLiteral("image");
    case pdfPage:
        return QStringLiteral("pdf");
    case textPage:
        return QStringLiteral("text");
    default:
        return QStringLiteral("file");
    }
}

QString PreviewPanel::shownText() const
{
    // The text view is not cleared when another page comes up, so this is the current item's text
    // only while currentKind is "text".
    return _text->toPlainText();
}

void PreviewPanel::next()
{
    // The list does not wrap: at either end the step is ignored, which lets keyPressEvent call
    // these without checking.
    if (_index + 1 < _paths.size()) {
        ++_index;
        _show();
    }
}

void PreviewPanel::previous()
{
    if (_index > 0) {
        --_index;
        _show();
    }
}

void PreviewPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        previous();
        break;
    case Qt::Key_Right:
        next();
        break;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewPanel::changeEvent(QEvent* event)
{
    // _applyColors sets palettes on child widgets, never on the panel itself, so it does not bring
    // this event back on itself.
    if (event->type() == QEvent::PaletteChange)
        _applyColors();
    QWidget::changeEvent(event);
}

void PreviewPanel::_applyColors()
{
    const pellara::ColorScheme& scheme = pellara::Theme::instance().scheme();
    QPalette base = palette();
    base.setColor(QPalette::Window, scheme.surface);
    base.setColor(QPalette::WindowText, scheme.onSurface);
    base.setColor(QPalette::Base, scheme.surface);
    base.setColor(QPalette::Text, scheme.onSurface);
    // Child widgets inherit this palette; the image view, the bar and the secondary labels get
    // their own below.
    _pages->setPalette(base);
    _pages->setAutoFillBackground(true);
    _image->setAutoFillBackground(true);
    QPalette imagePalette = base;
    imagePalette.setColor(QPalette::Window, scheme.surfaceContainerHighest);
    imagePalette.setColor(QPalette::Dark, scheme.surfaceContainerHighest);
    imagePalette.setColor(QPalette::Mid, scheme.surfaceContainerHighest);
    _image->setPalette(imagePalette);

    // For the disabled state, as on the previous button at the first item.
    QColor faded = scheme.onSurface;
    faded.setAlphaF(0.38);
    for (QToolButton* button : { _previousButton, _nextButton, _closeButton }) {
        const QString glyph = button->property("glyph").toString();
        QIcon icon;
        // Rendered for the current pixel ratio, so 20 logical pixels become 40 device pixels at a
        // ratio of 2.
        icon.addPixmap(pellara::materialPixmap(glyph, scheme.onSurface, 20, devicePixelRatioF()), QIcon::Normal);
        icon.addPixmap(pellara::materialPixmap(glyph, faded, 20, devicePixelRatioF()), QIcon::Disabled);
        button->setIcon(icon);
    }

    QWidget* bar = findChild<QWidget*>(QStringLiteral("previewBar"));
    QPalette barPalette = base;
    barPalette.setColor(QPalette::Window, scheme.surfaceContainer);
    bar->setPalette(barPalette);
    QPalette subtitlePalette = barPalette;
    subtitlePalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    _subtitle->setPalette(subtitlePalette);
    _fileSize->setPalette(subtitlePalette);
    _openButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                       " border-radius: 18px; padding: 0 20px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(scheme.primary.name(), scheme.onPrimary.name(), scheme.primary.lighter(112).name()));
}

void PreviewPanel::_show()
{
    // Marks pending PDF callbacks as outdated. Cancelling does the same for an image still
    // decoding, whose finished handler then drops it.
    ++_generation;
    _imageLoad.cancel();
    if (_paths.isEmpty())
        return;
    const QString path = _paths[_index];
    const QString fileName = path.section(QLatin1Char('/'), -1);
    const std::optional<struct stat> st = statPath(path);
    // Only regular files are opened: opening a named pipe could block the interface. Anything else
    // gets an unopened QFile, so isOpen() simply answers false further on.
    std::unique_ptr<QFile> file = st && S_ISREG(st->st_mode) ? openExact(path) : std::make_unique<QFile>();
    const bool isFile = file->isOpen();
    _title->setText(fileName);
    // The second of five files reads "2 de 5  ·  " and its size; a lone file shows just the size,
    // and a lone folder shows nothing, so the label is hidden.
    QString subtitle = _paths.size() > 1 ? QStringLiteral("%1 de %2").arg(_index + 1).arg(_paths.size()) : QString();
    if (isFile)
        subtitle += (subtitle.isEmpty() ? QString() : QStringLiteral("  ·  ")) + pellara::formatBytes(st->st_size);
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
    _previousButton->setEnabled(_index > 0);
    _nextButton->setEnabled(_index + 1 < _paths.size());
    setWindowTitle(fileName);

    // Deleting the old view also drops its openFinished connection and takes it out of the layout
    // before another is added.
    delete _pdfView;
    _pdfView = nullptr;
    if (isFile && mimeTypeOf(path, file.get()).inherits(QStringLiteral("application/pdf"))) {
        // Opened and measured on a worker, drawn at the width shown.
        _pdfView = new pellara::PdfPagesView(
            pellara::PdfSource { fileName, std::nullopt, path }, { 24, false, true, 12 }, _pdfPage);
        _pdfPage->layout()->addWidget(_pdfView);
        _pages->setCurrentIndex(pdfPage);
        const int generation = _generation;
        connect(_pdfView, &pellara::PdfPagesView::openFinished, this, [this, generation, path] {
            // The generation is compared first: once the user has moved on, _pdfView may be null
            // or belong to another item.
            if (generation != _generation || _pdfView->ready())
                return;
            // Not a document the renderer reads: shown as any other file.
            const std::optional<struct stat> now = statPath(path);
            // The file opened by _show is closed by now, so the path is examined and opened
            // afresh. Calling _show instead would delete the view in the middle of its own signal.
            _showContent(path, now && S_ISREG(now->st_mode) ? openExact(path) : std::make_unique<QFile>(), now);
        });
        return;
    }
    _showContent(path, std::move(file), st);
}

// The tests run from most to least specific and each match returns, so a readable image is never
// shown as text. The file pointer must not be null, though the file may be unopened.
void PreviewPanel::_showContent(const QString& path, std::unique_ptr<QFile> file, const std::optional<struct stat>& st)
{
    const QString fileName = path.section(QLatin1Char('/'), -1);
    const bool isFile = file->isOpen();
    if (isFile && QImageReader(file.get()).canRead()) {
        // Removes the previous picture, which would otherwise stay under the new title until the
        // decode ends.
        _image->setImage({});
        _pages->setCurrentIndex(imagePage);
        // In device pixels: a 1920x1080 screen area at a ratio of 2 allows 3840x2160.
        const QSize limit = (screen() ? screen()->availableSize() : QSize(1920, 1080)) * devicePixelRatioF();
        // The worker gets copies of the path and limit and opens its own file, because the one
        // passed in is destroyed when this call returns.
        _imageLoad.setFuture(QtConcurrent::run([path, limit] {
            const std::unique_ptr<QFile> image = openExact(path);
            QImageReader reader(image.get());
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // Decodes large images no bigger than the screen needs: 6000x4000 under a 1920x1080
            // limit is read at 1620x1080. When the format cannot tell its size beforehand, the
            // image is read in full.
            if (size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
                reader.setScaledSize(size.scaled(limit, Qt::KeepAspectRatio));
            // A failed read gives a null image, which leaves the view blank.
            return reader.read();
        }));
        return;
    }
    if (isFile && isText(path, file.get())) {
        _text->setPlainText(textHead(path));
        _pages->setCurrentIndex(textPage);
        return;
    }
    // The last resort, reached by folders, special files, missing paths and files that could not
    // be opened or matched nothing above.
    QPixmap icon;
    icon.loadFromData(fileIconPng(path, 128 * devicePixelRatioF()), "PNG");
    // At a ratio of 2 the icon is requested at 256 pixels; setting the ratio makes it take up 128
    // logical ones.
    icon.setDevicePixelRatio(devicePixelRatioF());
    _fileIcon->setPixmap(icon);
    _fileName->setText(fileName);
    // A path that could not be examined is shown with a size of zero.
    _fileSize->setText(
        st && S_ISDIR(st->st_mode) ? QStringLiteral("Pasta") : pellara::formatBytes(st ? st->st_size : 0));
    _pages->setCurrentIndex(filePage);
}

} // namespace host

#include "moc_preview_panel.cpp"
