#pragma once
// The parts pages are built of: a divider, a message shown in place of content, a frameless
// scroll area, the loading pane, muted and title labels, and the deferred removal of a view.

#include <QLabel>
#include <QWidget>

class QScrollArea;

namespace pellara {

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A label for texts shown in place of content: centred, wrapped, secondary colour.
class CenteredMessage : public QLabel {
    Q_OBJECT
public:
    explicit CenteredMessage(const QString& text, QWidget* parent = nullptr);
};

// Takes `widget` out of its parent now and deletes it once control is back in the event loop,
// so a control can rebuild the view it sits in from its own signal.
void discardLater(QWidget* widget);

// A frameless scroll area that lets the page's surface show through.
QScrollArea* pageScrollArea(QWidget* parent);

// A box with `child` in its middle: centred across, between stretches above and below.
QWidget* centredBox(QWidget* child, QWidget* parent);

// What a page shows while it loads: a spinner in the middle, with `below` under it if given.
QWidget* loadingPane(QWidget* parent, QWidget* below = nullptr);

// A label in the secondary text colour, following the theme.
QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize = 12);
// A label in the page's title face.
QLabel* titleLabel(const QString& text, QWidget* parent, int pixelSize = 20);

} // namespace pellara
