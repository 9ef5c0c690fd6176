/*
 * Shows a file's content in a rounded frame, as PDF pages or through TextualPreview. There,
 * _read() starts a sample read in the background, its completion sets _sample and _status, and
 * _build() discards the column's widgets and makes new ones for that status. A file change leads
 * to a new read through a short timer, while toggleValues() only rebuilds from the sample already
 * held. _generation ties each completion to the latest read, so an older one that finishes late is
 * dropped.
 */
#include "preview/widgets/content_preview.h"

#include "core/async.h"
#include "files/widgets/thumbnail.h"
#include "pdf/widgets/pdf_pages_view.h"
#include "preview/csv.h"
#include "preview/env_mask.h"
#include "preview/opens_inside.h"
#include "preview/widgets/csv_table.h"
#include "preview/widgets/text_lines.h"
#include "ui/page_parts.h"
#include "ui/progress_controls.h"
#include "ui/theme.h"
#include "ui/tool_button.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellara {

namespace {

constexpr int frameRadius = 8;

QLabel* smallText(const QString& text, int pixels, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixels);
    label->setFont(f);
    return label;
}

} // namespace

TextualPreview::TextualPreview(const FileEntry& entry, PreviewKind kind, QWidget* parent)
    : QWidget(parent)
    , _entry(entry)
    , _kind(kind)
    , _column(new QVBoxLayout(this))
{
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Each change notice restarts the countdown, so a burst of writes less than 250 ms apart ends
    // in one read.
    _changed.setSingleShot(true);
    _changed.setInterval(250);
    connect(&_changed, &QTimer::timeout, this, [this] {
        _valuesShown = false; // new content: its values start hidden
        _read();
    });
    // A file that changes or vanishes while shown is read again (once writes pause).
    _watcher.addPath(entry.path);
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // The watcher stops following a path once its file is removed or renamed, so without
        // adding it again later changes would go unnoticed.
        if (!_watcher.files().contains(path) && QFileInfo::exists(path))
            _watcher.addPath(path); // replaced by a rename
        _changed.start();
    });
    _read();
}

void TextualPreview::_read()
{
    const quint64 generation = ++_generation;
    // Content already on screen stays until the new result arrives, so a reread does not flash the
    // spinner; from unreadable or empty the spinner comes back. The second branch covers reading
    // with no view yet, as in the constructor's call.
    if (_status != Status::reading && _status != Status::shown) {
        _status = Status::reading;
        _build();
    } else if (!_content) {
        _build();
    }
    whenFinished(readSample(_entry.path), this, [this, generation](const QFuture<std::optional<TextSample>>& done) {
        if (generation != _generation)
            return;
        try {
            // result() rethrows an exception stored in the future, such as readSample's AppError,
            // which is how a failed read reaches the catch.
            _sample = done.result();
        } catch (...) {
            _sample.reset(); // unreadable: the thumbnail stands in
        }
        // No sample means either a failed read or a file refused as binary or not regular; both
        // end as unreadable. The content is looked at only after that test.
        _status = !_sample ? Status::unreadable : _sample->content.isEmpty() ? Status::empty : Status::shown;
        _build();
        Q_EMIT settled();
    });
}

void TextualPreview::_clear()
{
    // takeAt() gives up the layout item but does not delete its widget, so the two are disposed of
    // separately.
    while (QLayoutItem* item = _column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater(); // the reveal button may be the one being clicked
        }
        delete item;
    }
    // The accessors and _read() take null to mean "not on screen", so these must not keep pointing
    // at widgets due for deletion.
    _content = nullptr;
    _reveal = nullptr;
    _note = nullptr;
}

void TextualPreview::toggleValues()
{
    if (_kind != PreviewKind::env || _status != Status::shown)
        return;
    _valuesShown = !_valuesShown;
    _build();
}

void TextualPreview::_build()
{
    _clear();
    switch (_status) {
    case Status::reading:
        _column->addWidget(centredBox(new Spinner(nullptr, 20), this));
        return;
    case Status::unreadable:
        _column->addWidget(centredBox(new Thumbnail(_entry, 140, true), this));
        return;
    case Status::empty: {
        QLabel* empty = smallText(QStringLiteral("Arquivo vazio"), 12, this);
        empty->setAlignment(Qt::AlignCenter);
        _column->addWidget(empty, 1);
        return;
    }
    case Status::shown:
        break;
    }
    // Only the shown status gets here, and the completion sets it only when _sample holds a value,
    // so the dereference needs no test of its own.
    const QString& text = _sample->content;
    if (_kind == PreviewKind::env) {
        const QString label = _valuesShown ? QStringLiteral("Esconder valores") : QStringLiteral("Mostrar valores");
        auto* button = new ToolButton(
            _valuesShown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), label,
            [this] { toggleValues(); }, this);
        button->setLabel(label);
        button->setAccessibleName(label);
        QFont f = button->font();
        f.setPixelSize(12);
        button->setFont(f);
        auto* bar = new QWidget(this);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(6, 6, 6, 0);
        button->setParent(bar);
        row->addWidget(button);
        row->addStretch(1);
        _column->addWidget(bar);
        _reveal = button;
    }
    // Masking applies to the text handed to the view; _sample keeps the real values for the next
    // toggle.
    if (_kind == PreviewKind::csv)
        _content = new CsvTable(parseCsv(text), this);
    else if (_kind == PreviewKind::env)
        _content = new TextLines(_valuesShown ? text : maskEnv(text), _entry.name, this);
    else
        _content = new TextLines(text, _entry.name, this);
    _column->addWidget(_content, 1);
    if (_sample->truncated) {
        QLabel* note = smallText(QStringLiteral("Mostrando o começo do arquivo"), 11, this);
        note->setContentsMargins(4, 4, 4, 4);
        note->setForegroundRole(QPalette::PlaceholderText);
        _column->addWidget(note);
        _note = note;
    }
}

ContentPreview::ContentPreview(const FileEntry& entry, PreviewKind kind, QWidget* parent)
    : QWidget(parent)
    , _entry(entry)
    , _kind(kind)
    , _key(previewKey(entry))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // Exactly one of _pdf and _textual is set, and resizeEvent() relies on that to pick the widget
    // it clips.
    if (kind == PreviewKind::pdf) {
        _pdf = new PdfPagesView(PdfSource { entry.name, std::nullopt, entry.path }, { 6, false, true }, this);
        layout->addWidget(_pdf);
    } else {
        _textual = new TextualPreview(entry, kind, this);
        layout->addWidget(_textual);
    }
    // paintEvent() reads the colours from the scheme each time, so a theme change needs only a
    // repaint of the frame.
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ContentPreview::resizeEvent(QResizeEvent*)
{
    // The content is clipped to the rounded frame.
    QWidget* inner = _pdf ? _pdf : static_cast<QWidget*>(_textual);
    // The mask is in the inner widget's own coordinates. The layout margins put that widget 1
    // pixel inside the frame, so a 300 by 200 preview gets a 298 by 198 mask with radius 7 instead
    // of 8.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() - 2, height() - 2), frameRadius - 1, frameRadius - 1);
    inner->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ContentPreview::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::instance().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.outlineVariant, 1));
    p.setBrush(s.surfaceContainerLowest);
    // Moved in by half a pixel, the 1-pixel outline falls on whole pixels instead of blurring
    // across two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), frameRadius, frameRadius);
}

} // namespace pellara

#include "moc_content_preview.cpp"
