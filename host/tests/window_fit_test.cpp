// The window's first frame on small screens, and a saved one that no longer fits or whose
// monitor is gone.
#include "window_fit.h"

#include <gtest/gtest.h>

using host::placeWindow;

// Table-driven: each case gives the saved frame, the screens and the window frame, and expects an
// exact geometry and minimum. The rules argument is left at its default.
TEST(WindowFit, InsideTheAvailableAreaOfEveryScreen)
{
    // A 1024 × 700 laptop with a 30-point panel at the top; a 1920 × 1080 monitor to its
    // right; a 800 × 500 screen, smaller than the minimum.
    const QRect laptop(0, 30, 1024, 670);
    // The monitor starts at x = 1024, where the laptop ends, so a window can straddle both.
    const QRect monitor(1024, 0, 1920, 1080);
    const QRect tiny(0, 0, 800, 500);
    // An absent saved value stands for a first start, and primary is an index into screens.
    struct Case {
        const char* what;
        std::optional<QRect> saved;
        QList<QRect> screens;
        int primary;
        QMargins frame;
        QRect geometry;
        QSize minimum;
    };
    // Worked values: centring 1280 × 780 on the monitor gives x = 1024 + (1920 - 1280) / 2 = 1344
    // and y = (1080 - 780) / 2 = 150. Past the right and bottom, 1000 × 600 is pulled back to x =
    // 1024 - 1000 = 24 and y = 700 - 600 = 100. Across two screens, the window from x = 800 to
    // 2000 has 224 columns on the laptop and 976 on the monitor, so the monitor wins.
    const Case cases[] = {
        { "first size, large screen: centred", std::nullopt, { monitor }, 0, {}, QRect(1344, 150, 1280, 780), QSize(1000, 560) },
        { "first size, 1024 × 700: the whole area", std::nullopt, { laptop }, 0, {}, laptop, QSize(1000, 560) },
        { "first size with a frame: the frame fits too", std::nullopt, { laptop }, 0, QMargins(2, 28, 2, 2),
            QRect(2, 58, 1020, 640), QSize(1000, 560) },
        { "smaller than the minimum: the screen's size", std::nullopt, { tiny }, 0, {}, tiny, QSize(800, 500) },
        { "saved inside the monitor, laptop primary: kept as it was", QRect(1100, 100, 1100, 600), { monitor, laptop }, 1, {},
            QRect(1100, 100, 1100, 600), QSize(1000, 560) },
        { "saved on the monitor: stays there", QRect(1200, 50, 1280, 780), { laptop, monitor }, 0, {},
            QRect(1200, 50, 1280, 780), QSize(1000, 560) },
        { "saved off the left and top: brought in", QRect(-128, -40, 1000, 600), { laptop }, 0, {}, QRect(0, 30, 1000, 600),
            QSize(1000, 560) },
        { "saved past the right and bottom: brought in", QRect(600, 400, 1000, 600), { laptop }, 0, {},
            QRect(24, 100, 1000, 600), QSize(1000, 560) },
        { "saved larger than the screen: shrunk", QRect(0, 0, 1600, 1000), { laptop }, 0, {}, laptop, QSize(1000, 560) },
        { "saved on a monitor that is gone: onto the primary", QRect(2200, 100, 1280, 780), { laptop }, 0, {}, laptop,
            QSize(1000, 560) },
        { "saved across two screens: the one it overlaps most", QRect(800, 40, 1200, 700), { laptop, monitor }, 0, {},
            QRect(1024, 40, 1200, 700), QSize(1000, 560) },
        { "saved below the minimum: grown to it", QRect(10, 40, 300, 200), { laptop }, 0, {}, QRect(10, 40, 1000, 560),
            QSize(1000, 560) },
    };
    for (const Case& c : cases) {
        // Screen order and primary vary between cases, so a placement that just took the first
        // screen would fail.
        const host::WindowPlacement placed = placeWindow(c.saved, c.screens, c.primary, c.frame);
        EXPECT_EQ(placed.geometry, c.geometry) << c.what;
        EXPECT_EQ(placed.minimum, c.minimum) << c.what;
        // The frame is inside one screen's area, whatever the case.
        const QRect outer = placed.geometry.marginsAdded(c.frame);
        // The frame is added back first, because a client area that fits can still have its title
        // bar outside.
        EXPECT_TRUE(std::any_of(c.screens.cbegin(), c.screens.cend(), [&](const QRect& s) { return s.contains(outer); }))
            << c.what;
    }
}
