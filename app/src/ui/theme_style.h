#pragma once
// Fusion with the theme's own borders: Fusion draws check boxes, radio buttons and menu frames
// with an outline it derives from the window colour (darker by 40 %), which nearly vanishes on
// the dark scheme. These are drawn with the palette's Dark role (the scheme's outline, 3:1 on
// every surface) and Highlight instead.

#include <QProxyStyle>

namespace pellara {

class ThemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    ThemeStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
};

} // namespace pellara
