#include "ui/theme.h"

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
        EXPECT_EQ(s.palette().color(QPalette::Window), s.surface);
        EXPECT_EQ(luminance(s.surface) < 0.2, dark);
    }
}
