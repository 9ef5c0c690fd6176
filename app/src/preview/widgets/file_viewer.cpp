/*
 * Chooses the viewer for a file by its preview kind and opens it: PDFs go to the reader, other
 * kinds get a page with a bar above a ContentPreview. Without a kind no window opens and the
 * result is null, which callers must expect.
 */
#include "preview/widgets/file_viewer.h"

#include "pdf/widgets/pdf_reader_page.h"
#include "preview/preview_kind.h"
#include "preview/widgets/content_preview.h"
#include "ui/viewer_bar.h"
#include "ui/viewer_dialog.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVBoxLayout>

namespace pellara {

ViewerDialog* openFileViewer(QWidget* context, const FileEntry& entry)
{
    const std::optional<PreviewKind> kind = previewKindOf(entry);
    if (!kind)
        return nullptr;
    if (*kind == PreviewKind::pdf)
        return openPdfReader(context, entry.name, std::nullopt, entry.path);
    auto* page = new QWidget;
    page->setAccessibleName(entry.name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The button can be clicked long after this function returns, so its action holds a copy of
    // the path rather than a reference to `entry`.
    const QString path = entry.path;
    QWidget* open = viewerTextButton(
        QStringLiteral("open_in_new"), QStringLiteral("Abrir em outro app"),
        [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }, nullptr);
    column->addWidget(new ViewerBar(entry.name, nullptr, { open }, page));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 12);
    body->addWidget(new ContentPreview(entry, *kind, page));
    column->addLayout(body, 1);
    return showViewerDialog(context, page);
}

} // namespace pellara
