#include "core/natural_order.h"

namespace pellara {

QLocale collationLocale()
{
    const QLocale system = QLocale::system();
    // Qt's collator compares by code points in the C locale: no numbers, capitals first.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return system;
}

NaturalOrder::NaturalOrder(const QLocale& locale)
    : _collator(locale.language() == QLocale::C ? QLocale(QLocale::Portuguese, QLocale::Brazil) : locale)
{
    _collator.setNumericMode(true);
    _collator.setCaseSensitivity(Qt::CaseInsensitive);
    _collator.setIgnorePunctuation(false);
}

int NaturalOrder::compare(const QString& a, const QString& b) const
{
    if (const int order = _collator.compare(a, b))
        return order;
    return a.compare(b);
}

} // namespace pellara
