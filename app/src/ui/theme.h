#pragma once
// The light and dark colour schemes made from the one seed colour, and the palette that
// follows the desktop's light or dark setting.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtDBus/QDBusVariant>

namespace pellara {

inline constexpr QRgb seedColor = 0xFFC08A4A;

// The roles of a Material 3 colour scheme that the screens draw with.
struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, tertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, inverseSurface, inverseOnSurface;

    static ColorScheme fromSeed(QColor seed, bool dark);
    QPalette palette() const;
};

// A colour of the seed's tonal palette: same hue, given chroma, perceptual lightness `tone` (0–100).
QColor tonalColor(QColor seed, double chroma, double tone);

// Applies the scheme to the application and keeps it in step with the desktop's setting
// (the portal's org.freedesktop.appearance color-scheme; PELLARA_THEME=light|dark overrides).
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();
    const ColorScheme& scheme() const { return _scheme; }
    bool dark() const { return _scheme.dark; }
    void setDark(bool dark);
    // Reads the desktop's choice and starts following it.
    void follow();

Q_SIGNALS:
    void changed();

private:
    Theme();
    void _apply();
    Q_SLOT void _settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

    ColorScheme _scheme;
};

} // namespace pellara
