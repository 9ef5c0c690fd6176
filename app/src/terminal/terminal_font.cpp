/*
 * Builds the terminals' font from an ordered fallback list and keeps their shared point size in
 * the settings. Sizes read from disk, set by a caller or passed to terminalFont all go through the
 * same bounds. Setting the default removes the stored key, since a missing key reads back as the
 * default.
 */
#include "terminal/terminal_font.h"

#include <QFontDatabase>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pellara {

namespace {

const QString sizeKey = QStringLiteral("terminal/fontSize");

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    if (file.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

qreal bounded(qreal size)
{
    // NaN would pass through std::clamp unchanged, as its comparisons are false; infinities also
    // become the default, not a limit.
    if (!std::isfinite(size))
        return TerminalFontSize::defaultSize;
    return std::clamp(size, TerminalFontSize::minSize, TerminalFontSize::maxSize);
}

} // namespace

QStringList terminalFontFamilies()
{
    // fontconfig's "monospace" as the desktop resolves it (what the user picked, if anything).
    QStringList families;
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (!desktop.isEmpty())
        families << desktop;
    for (const char* name : { "DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Noto Sans Mono CJK SC",
             "Noto Sans Mono CJK TC", "Noto Sans Mono CJK KR", "Noto Sans Mono CJK JP", "Noto Sans Mono CJK HK",
             "Noto Color Emoji", "Noto Sans Symbols", "Noto Sans Symbols 2", "monospace" }) {
        const QString family = QString::fromLatin1(name);
        // The desktop's family may be in this list too; it then keeps its first place.
        if (!families.contains(family, Qt::CaseInsensitive))
            families << family;
    }
    return families;
}

QFont terminalFont(qreal pointSize)
{
    QFont f;
    f.setFamilies(terminalFontFamilies());
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(bounded(pointSize));
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

TerminalFontSize::TerminalFontSize(QString settingsFile, QObject* parent)
    : QObject(parent)
    , _file(std::move(settingsFile))
{
    bool ok = false;
    const qreal stored = openSettings(_file)->value(sizeKey).toDouble(&ok);
    _size = ok ? bounded(stored) : defaultSize;
}

TerminalFontSize& TerminalFontSize::instance()
{
    // Never deleted, so it stays valid for users that outlive static destruction.
    static TerminalFontSize* shared = new TerminalFontSize;
    return *shared;
}

void TerminalFontSize::setPointSize(qreal size)
{
    size = bounded(size);
    // Compared after bounding: at 40, zoomIn asks for 41, gets 40 and returns without a write or a
    // signal.
    if (qFuzzyCompare(size, _size))
        return;
    _size = size;
    const auto settings = openSettings(_file);
    if (qFuzzyCompare(size, defaultSize))
        settings->remove(sizeKey);
    else
        settings->setValue(sizeKey, size);
    Q_EMIT changed(size);
}

} // namespace pellara

#include "moc_terminal_font.cpp"
