/*
 * Builds the content of the details panel as plain data and keeps its width in bounds. A single
 * entry becomes either a preview with a footer line or a picture with rows; without one, the
 * folder's title, item count and selection are described.
 */
#include "details/details_view.h"

#include "core/format_bytes.h"
#include "files/file_views.h"
#include "image_viewer/image_viewer_state.h"

#include <algorithm>

namespace pellara {

DetailsView describeDetails(
    const std::optional<FileEntry>& single, const QString& folderTitle, qsizetype count, const QString& chosen)
{
    DetailsView view;
    if (single) {
        const FileEntry& e = *single;
        view.entry = e;
        view.name = e.name;
        // A broken link skips the preview and falls to the rows, where its target is marked as
        // missing.
        if (const auto kind = e.broken ? std::nullopt : previewKindOf(e)) {
            view.mode = DetailsView::Mode::preview;
            view.kind = kind;
            QStringList footer { kindOf(e), formatBytes(e.size), formatDate(e.modified) };
            if (e.isLink)
                footer.append(QStringLiteral("Destino: ") + e.linkTarget);
            view.footer = footer.join(QStringLiteral(" · "));
            return view;
        }
        view.picture = canZoom(e) ? DetailsView::Picture::image : DetailsView::Picture::thumbnail;
        view.rows.append({ QStringLiteral("Tipo"), kindOf(e) });
        if (e.isLink)
            view.rows.append({ QStringLiteral("Destino"),
                e.broken ? e.linkTarget + QStringLiteral(" (não existe)") : e.linkTarget });
        if (!e.isDir)
            view.rows.append({ QStringLiteral("Tamanho"), formatBytes(e.size) });
        view.rows.append({ QStringLiteral("Modificado"), formatDate(e.modified) });
        view.rows.append({ QStringLiteral("Local"), e.path });
        return view;
    }
    view.picture = DetailsView::Picture::brand;
    view.name = folderTitle;
    view.rows.append({ QStringLiteral("Itens"), QString::number(count) });
    if (!chosen.isEmpty())
        view.rows.append({ QStringLiteral("Seleção"), chosen });
    return view;
}

int clampDetailsWidth(int stored, int windowWidth)
{
    // The upper bound is at least 260, so the next clamp's limits stay in order: a window of 1200
    // allows 560, one of 800 allows 260 rather than 160.
    const int upper = std::clamp(windowWidth - 640, 260, 1400);
    return std::clamp(stored, 220, upper);
}

int dragDetailsWidth(int stored, int dx, int windowWidth)
{
    // A positive dx narrows the panel: 300 with dx 40 gives 260.
    return clampDetailsWidth(stored - dx, windowWidth);
}

} // namespace pellara
