/*
 * Builds a light or dark colour scheme from one seed colour by keeping its hue and choosing chroma
 * and tone, then turns the scheme into a QPalette and hands it to the application. Theme is a
 * single shared object that holds the current scheme. follow() picks the starting mode from the
 * environment, the portal or the platform palette, in that order, and then listens for portal
 * changes, which arrive through setDark(). The scheme is replaced before _apply() runs, because
 * _apply() reads it and tells listeners to do the same.
 */
#include "ui/theme.h"
#include "ui/theme_style.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <cmath>

namespace pellara {

namespace {

// sRGB ↔ CIE L*a*b* (D65). The tone of a colour is its L*, as in Material's tonal palettes.
double linearize(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double delinearize(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;

double labF(double t)
{
    // The cube root is too steep near black, so a straight line takes over there. Both branches
    // meet at t = 216/24389, where each gives 6/29.
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
}

double labFInv(double t)
{
    const double t3 = t * t * t;
    // Inverse of labF. Testing the cube puts the switch at the same point as the forward function,
    // so a round trip stays on one branch.
    return t3 > 216.0 / 24389 ? t3 : (116 * t - 16) / (24389.0 / 27);
}

struct Lch {
    double l, c, h; // h in radians
};

// Only the hue of the result is used for tonal colours. For a grey, A and B are close to zero and
// the hue is rounding noise, so a seed needs some chroma of its own.
Lch toLch(QColor color)
{
    const double r = linearize(color.redF()), g = linearize(color.greenF()), b = linearize(color.blueF());
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = labF(x / Xn), fy = labF(y / Yn), fz = labF(z / Zn);
    const double L = 116 * fy - 16, A = 500 * (fx - fy), B = 200 * (fy - fz);
    return { L, std::hypot(A, B), std::atan2(B, A) };
}

// The sRGB colour of an LCh value, or nothing when it lies outside the gamut.
bool fromLch(const Lch& lch, double rgb[3])
{
    const double A = lch.c * std::cos(lch.h), B = lch.c * std::sin(lch.h);
    const double fy = (lch.l + 16) / 116, fx = fy + A / 500, fz = fy - B / 200;
    const double x = Xn * labFInv(fx), y = Yn * labFInv(fy), z = Zn * labFInv(fz);
    const double lin[3] = { 3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
        0.0557 * x - 0.2040 * y + 1.0570 * z };
    for (int i = 0; i < 3; ++i) {
        // The rounded matrix can push a valid colour just past the edge: white gives a linear
        // green of about 1.00008. The tolerance lets it through and the clamp below brings it back
        // to 1. Channels before a failing one have already been written to rgb.
        if (lin[i] < -1e-4 || lin[i] > 1 + 1e-4)
            return false;
        rgb[i] = std::clamp(delinearize(std::clamp(lin[i], 0.0, 1.0)), 0.0, 1.0);
    }
    return true;
}

} // namespace

QColor tonalColor(QColor seed, double chroma, double tone)
{
    Lch lch { tone, chroma, toLch(seed).h };
    // A plain grey, kept only if no tried chroma fits.
    double rgb[3] = { tone / 100, tone / 100, tone / 100 };
    // Keep the tone exact and give up chroma until the colour fits in sRGB.
    double lo = 0, hi = chroma;
    // Bisection: lo is the highest chroma known to fit, hi the limit above it. With chroma 40 the
    // first try is 20, then 30 if that fits or 10 if not. After 24 halvings the gap is about
    // 0.000002.
    for (int i = 0; i < 24; ++i) {
        lch.c = (lo + hi) / 2;
        // A scratch array, so that a failed attempt cannot spoil the last good colour in rgb.
        double candidate[3];
        if (fromLch(lch, candidate)) {
            std::copy(candidate, candidate + 3, rgb);
            lo = lch.c;
        } else {
            hi = lch.c;
        }
    }
    // The search only approaches its upper bound from below, so the full requested chroma is tried
    // separately and wins if it fits.
    lch.c = chroma;
    if (double exact[3]; fromLch(lch, exact))
        std::copy(exact, exact + 3, rgb);
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

ColorScheme ColorScheme::fromSeed(QColor seed, bool dark)
{
    const double hue = toLch(seed).h;
    // Only the hue of this colour matters later, since tonalColor() replaces both its chroma and
    // its tone.
    const QColor tertiarySeed = [&] {
        Lch l = toLch(seed);
        l.h = hue + M_PI / 3; // 60° around the wheel
        double rgb[3] = { 0.5, 0.5, 0.5 };
        l.c = 20;
        fromLch(l, rgb);
        return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
    }();
    // A fixed red, so errors keep their hue whatever the seed is.
    const QColor errorSeed(0xB3, 0x26, 0x1E);
    // Each helper fixes the hue and chroma of one colour family and leaves just the tone open. The
    // neutrals N and NV keep a trace of the seed's hue.
    auto P = [&](double t) { return tonalColor(seed, 40, t); };
    auto S = [&](double t) { return tonalColor(seed, 16, t); };
    auto T = [&](double t) { return tonalColor(tertiarySeed, 26, t); };
    auto N = [&](double t) { return tonalColor(seed, 5, t); };
    auto NV = [&](double t) { return tonalColor(seed, 9, t); };
    auto E = [&](double t) { return tonalColor(errorSeed, 70, t); };

    ColorScheme s;
    s.dark = dark;
    // Fills and the content drawn on them stay far apart in tone, which keeps text readable:
    // primary 40 carries 100 in light, and 80 carries 20 in dark. Changing one tone means checking
    // its partner.
    if (!dark) {
        s.primary = P(40), s.onPrimary = P(100), s.primaryContainer = P(90), s.onPrimaryContainer = P(10);
        s.secondary = S(40), s.onSecondary = S(100), s.secondaryContainer = S(90), s.onSecondaryContainer = S(10);
        s.tertiary = T(40), s.tertiaryContainer = T(90);
        s.error = E(40), s.onError = E(100), s.errorContainer = E(90), s.onErrorContainer = E(10);
        s.surface = N(98), s.onSurface = N(10), s.surfaceVariant = NV(90), s.onSurfaceVariant = NV(30);
        s.surfaceContainerLowest = N(100), s.surfaceContainerLow = N(96), s.surfaceContainer = N(94);
        s.surfaceContainerHigh = N(92), s.surfaceContainerHighest = N(90);
        s.outline = NV(50), s.outlineVariant = NV(80), s.inverseSurface = N(20), s.inverseOnSurface = N(95);
    } else {
        s.primary = P(80), s.onPrimary = P(20), s.primaryContainer = P(30), s.onPrimaryContainer = P(90);
        s.secondary = S(80), s.onSecondary = S(20), s.secondaryContainer = S(30), s.onSecondaryContainer = S(90);
        s.tertiary = T(80), s.tertiaryContainer = T(30);
        s.error = E(80), s.onError = E(20), s.errorContainer = E(30), s.onErrorContainer = E(90);
        s.surface = N(6), s.onSurface = N(90), s.surfaceVariant = NV(30), s.onSurfaceVariant = NV(80);
        s.surfaceContainerLowest = N(4), s.surfaceContainerLow = N(10), s.surfaceContainer = N(12);
        s.surfaceContainerHigh = N(17), s.surfaceContainerHighest = N(22);
        s.outline = NV(60), s.outlineVariant = NV(30), s.inverseSurface = N(90), s.inverseOnSurface = N(20);
    }
    return s;
}

QPalette ColorScheme::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    // Input areas should be lighter than the window. In light, tone 100 lies above the window's
    // 98, but in dark the lowest container (4) would fall below the window's 6, so the next one
    // (10) is used.
    p.setColor(QPalette::Base, dark ? surfaceContainerLow : surfaceContainerLowest);
    p.setColor(QPalette::AlternateBase, dark ? surfaceContainer : surfaceContainerLow);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, surfaceContainerHigh);
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::BrightText, error);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, tertiary);
    p.setColor(QPalette::PlaceholderText, onSurfaceVariant);
    p.setColor(QPalette::ToolTipBase, inverseSurface);
    p.setColor(QPalette::ToolTipText, inverseOnSurface);
    p.setColor(QPalette::Light, surfaceContainerLowest);
    p.setColor(QPalette::Midlight, surfaceContainerHigh);
    p.setColor(QPalette::Mid, outlineVariant);
    p.setColor(QPalette::Dark, outline);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    // The calls above set a role for all colour groups at once, so these overrides for single
    // groups must come after them.
    QColor faded = onSurface;
    faded.setAlphaF(0.38f);
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, faded);
    p.setColor(QPalette::Inactive, QPalette::Highlight, primaryContainer);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, onPrimaryContainer);
    return p;
}

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// 1 means dark, 2 light, 0 or anything else no preference.
std::optional<bool> portalDark()
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Blocks for at most 300 ms, so a silent portal delays the caller briefly and then counts as
    // no preference.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant v = reply.arguments().first();
    // The value can arrive wrapped in more than one D-Bus variant, so unwrap until a plain value
    // is left. One that is not a number converts to 0, which means no preference.
    while (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    const uint scheme = v.toUInt();
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}
} // namespace

Theme& Theme::instance()
{
    static Theme theme;
    return theme;
}

// Starts with the light scheme but applies nothing, so it does not need the application object
// yet. setDark() and follow() do.
Theme::Theme()
    : _scheme(ColorScheme::fromSeed(QColor::fromRgba(seedColor), false))
{
}

void Theme::setDark(bool dark)
{
    // The mode alone is not enough: a new Theme is already light without having been applied, so
    // setDark(false) must still get through while the palette differs.
    if (dark == _scheme.dark && qApp->palette() == _scheme.palette())
        return;
    _scheme = ColorScheme::fromSeed(QColor::fromRgba(seedColor), dark);
    _apply();
}

void Theme::_apply()
{
    // The style goes first because changing it can reset the application palette. The signal comes
    // last, so listeners find the new style, palette and scheme in place.
    if (!qobject_cast<ThemeStyle*>(qApp->style()))
        qApp->setStyle(new ThemeStyle); // the application takes it
    qApp->setPalette(_scheme.palette());
    Q_EMIT changed();
}

void Theme::follow()
{
    const QByteArray forced = qgetenv("PELLARA_THEME");
    if (forced == "dark" || forced == "light") {
        _scheme = ColorScheme::fromSeed(QColor::fromRgba(seedColor), forced == "dark");
        _apply();
        // Returns before the portal connection is made, so later desktop changes do not override a
        // forced theme.
        return;
    }
    bool dark = false;
    if (auto fromPortal = portalDark()) {
        dark = *fromPortal;
    } else {
        // No portal: the palette the platform started with tells light from dark.
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // Must be read before _apply(), which replaces this same palette.
        dark = window.lightnessF() < 0.5;
    }
    _scheme = ColorScheme::fromSeed(QColor::fromRgba(seedColor), dark);
    _apply();
    // Qt finds the receiver by this signature string, so it must match the slot's declaration in
    // name and argument types.
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
        this, SLOT(_settingChanged(QString, QString, QDBusVariant)));
}

void Theme::_settingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for other settings too.
    if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return;
    const uint scheme = value.variant().toUInt();
    setDark(scheme == 1);
}

} // namespace pellara

#include "moc_theme.cpp"
