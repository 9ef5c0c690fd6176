#pragma once
// What the details panel shows for the selection: the single file previewed, or a column
// with a picture, a name and labelled rows describing the entry or the current folder.
// Also the panel's width rule. No widgets.

#include "core/file_entry.h"
#include "preview/preview_kind.h"

#include <QList>
#include <QString>
#include <optional>

namespace pellara {

struct DetailsRow {
    QString label;
    QString value;
    bool operator==(const DetailsRow&) const = default;
};

struct DetailsView {
    enum class Mode { preview, summary };
    enum class Picture { brand, image, thumbnail };

    Mode mode = Mode::summary;
    std::optional<FileEntry> entry; // the single entry described, none for the folder
    std::optional<PreviewKind> kind; // preview mode only
    Picture picture = Picture::brand; // summary mode only
    QString name;
    QList<DetailsRow> rows; // summary mode
    QString footer; // preview mode: kind · size · date
};

// `single` is the selection's one entry (none with zero or several selected); `count` the
// number of entries in the listing, hidden ones included; `chosen`, without a single entry,
// what several chosen entries amount to ("3 selecionados · 4 KB"), a row "Seleção".
DetailsView describeDetails(
    const std::optional<FileEntry>& single, const QString& folderTitle, qsizetype count, const QString& chosen = {});

inline constexpr int detailsStartWidth = 260;
// The panel's width for a stored width in a window this wide: 220 … (window − 640 kept in 260 … 1400).
int clampDetailsWidth(int stored, int windowWidth);
// The stored width after dragging the divider by `dx` (dragging left widens).
int dragDetailsWidth(int stored, int dx, int windowWidth);

} // namespace pellara
