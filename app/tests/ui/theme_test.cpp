#include "ui/theme.h"

#include <QCheckBox>
#include <QMenu>
#include <gtest/gtest.h>

using namespace pellara;

namespace {
// WCAG relative luminance and contrast ratio.
double luminance(QColor c)
{
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(QColor a, QColor b)
{
    double x = luminance(a), y = luminance(b);
    if (x < y)
        std::swap(x, y);
    return (x + 0.05) / (y + 0.05);
}
} // namespace

TEST(Theme, TonesFollowPerceptualLightness)
{
    const QColor seed = QColor::fromRgba(seedColor);
    // Tone 0 is black, 100 white, and tones grow lighter in between, keeping the seed's hue.
    EXPECT_EQ(tonalColor(seed, 40, 0).name(), QStringLiteral("#000000"));
    EXPECT_EQ(tonalColor(seed, 40, 100).name(), QStringLiteral("#ffffff"));
    double last = -1;
    for (int tone = 10; tone <= 90; tone += 10) {
        const double l = luminance(tonalColor(seed, 40, tone));
        EXPECT_GT(l, last) << tone;
        last = l;
    }
    const QColor p40 = tonalColor(seed, 40, 40);
    EXPECT_NEAR(p40.hueF(), seed.hueF(), 0.05);
}

TEST(Theme, SchemesKeepTextReadable)
{
    for (bool dark : { false, true }) {
        const ColorScheme s = ColorScheme::fromSeed(QColor::fromRgba(seedColor), dark);
        EXPECT_GE(contrast(s.onSurface, s.surface), 7.0) << dark;
        EXPECT_GE(contrast(s.onPrimary, s.primary), 4.5) << dark;
        EXPECT_GE(contrast(s.onPrimaryContainer, s.primaryContainer), 4.5) << dark;
        // Secondary text and placeholders read at 4.5:1; control borders and icons at 3:1
        // (WCAG AA), on every surface a control sits on.
        for (const QColor& back : { s.surface, s.surfaceContainerLow, s.surfaceContainerHigh }) {
            EXPECT_GE(contrast(s.onSurfaceVariant, back), 4.5) << dark;
            EXPECT_GE(contrast(s.outline, back), 3.0) << dark;
            EXPECT_GE(contrast(s.primary, back), 3.0) << dark;
        }
        EXPECT_GE(contrast(s.inverseOnSurface, s.inverseSurface), 4.5) << dark;
        EXPECT_EQ(s.palette().color(QPalette::Window), s.surface);
        EXPECT_EQ(luminance(s.surface) < 0.2, dark);
    }
}

namespace {

// The strongest contrast of any pixel of `image` inside `area` against `back`.
double strongestContrast(const QImage& image, QRect area, QColor back)
{
    double best = 1;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), back));
    return best;
}

} // namespace

TEST(Theme, CheckBoxesAndMenuFramesStandOutInBothSchemes)
{
    for (bool dark : { false, true }) {
        Theme::instance().setDark(dark);
        const ColorScheme& s = Theme::instance().scheme();
        QCheckBox box(QStringLiteral("Mostrar arquivos ocultos"));
        box.resize(box.sizeHint());
        const QImage boxImage = box.grab().toImage();
        // The unticked indicator sits at the left, a square as tall as the box.
        const int side = std::min(boxImage.height(), 20);
        EXPECT_GE(strongestContrast(boxImage, QRect(0, 0, side, boxImage.height()), s.surface), 3.0) << dark;

        QMenu menu;
        menu.addAction(QStringLiteral("Abrir"));
        menu.resize(menu.sizeHint());
        const QImage menuImage = menu.grab().toImage();
        const QColor menuBack = menuImage.pixelColor(menuImage.width() / 2, menuImage.height() - 3);
        EXPECT_GE(strongestContrast(menuImage, QRect(0, menuImage.height() / 2, 1, 1), menuBack), 3.0) << dark;
    }
    Theme::instance().setDark(false);
}
