/*
 * Splits a path into crumbs that each carry the full path up to their segment, and words the
 * terminals tooltip.
 */
#include "explorer/crumbs.h"

#include <QStringList>

namespace pellara {

QList<Crumb> crumbsOf(const QString& path, const QString& home)
{
    QList<Crumb> out;
    QString base;
    // The added slash keeps /home/user2 from counting as under /home/user.
    if (!home.isEmpty() && home != QLatin1String("/") && (path == home || path.startsWith(home + QLatin1Char('/')))) {
        out.append({ home.mid(home.lastIndexOf(QLatin1Char('/')) + 1), home });
        base = home;
    } else {
        out.append({ QStringLiteral("Este computador"), QStringLiteral("/") });
        base = QStringLiteral("/");
    }
    // Empty for the root, so the first segment gives "/etc" and not "//etc".
    QString running = base == QLatin1String("/") ? QString() : base;
    const QString rest = path.mid(base.size());
    for (const QString& segment : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        running += QLatin1Char('/') + segment;
        out.append({ segment, running });
    }
    return out;
}

QString terminalsTooltip(int terminals)
{
    const QString base = QStringLiteral("Apenas Terminais (Ctrl+Shift+`)");
    if (terminals <= 0)
        return base;
    // One terminal gives "1 ativo", two give "2 ativos".
    return base
        + QStringLiteral(" · %1 %2")
              .arg(terminals)
              .arg(terminals == 1 ? QStringLiteral("ativo") : QStringLiteral("ativos"));
}

} // namespace pellara
