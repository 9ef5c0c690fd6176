#pragma once
// The breadcrumb's crumbs and the toolbar's texts that depend on the page's state.

#include <QList>
#include <QString>

namespace pellara {

struct Crumb {
    QString text;
    QString path;
    bool operator==(const Crumb&) const = default;
};

// From home (when path is home or under it) or from "Este Mac", one crumb per segment.
QList<Crumb> crumbsOf(const QString& path, const QString& home);

// Tooltip of the terminals-only button.
QString terminalsTooltip(int terminals);

// Under this width the toolbar drops the texts of its "new" buttons.
inline constexpr int compactToolbarWidth = 980;
inline bool isCompactToolbar(int width)
{
    return width < compactToolbarWidth;
}

} // namespace pellara
