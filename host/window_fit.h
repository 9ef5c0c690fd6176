#pragma once
// Where the main window opens: inside one screen's available area (the screen less its
// panels), whatever the saved frame or the first size say, so no part of the window starts
// off-screen.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace host {

struct WindowPlacement {
    QRect geometry; // the window's client area, as QWidget::setGeometry takes it
    QSize minimum; // the minimum size, lowered to what the screen can show
};

struct WindowRules {
    QSize first { 1280, 780 };
    QSize minimum { 1000, 560 };
};

// `saved`: the geometry remembered from the last run, if any. `screens`: each screen's
// available area; `primary` indexes it. `frame`: the window manager's frame around the
// client area (title bar, borders), which must fit too. The saved geometry stays on the
// screen it overlaps most (the primary one when it overlaps none: its monitor is gone), is
// shrunk to fit and moved inside; without one the first size is centred on the primary
// screen. The minimum is kept where the screen has room for it, else it is the screen's.
WindowPlacement placeWindow(const std::optional<QRect>& saved, const QList<QRect>& screens, int primary,
    const QMargins& frame = {}, const WindowRules& rules = {});

} // namespace host
