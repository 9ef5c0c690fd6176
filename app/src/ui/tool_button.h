#pragma once
// The toolbar's building blocks: a 36 × 34 icon button with its states and badge, and a
// capsule that draws a row of controls together.

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace pellara {
class ArrowGroup;
struct AccessibleControl;
}

namespace pellara {

class ToolButton : public QAbstractButton {
    Q_OBJECT
public:
    // `action` empty: the button is disabled (icon dimmed).
    ToolButton(QString icon, const QString& tooltip, std::function<void()> action, QWidget* parent = nullptr);

    void setAction(std::function<void()> action);
    void setActive(bool active);
    // The one of its group in use: drawn filled, read as checked (the owner says which).
    void setSelected(bool selected);
    void setBadge(int number, bool emphasis);
    void setMirrored(bool mirror);
    // Text beside the icon (the "new" buttons), and a trailing down arrow for menus.
    void setLabel(const QString& text, bool menuArrow = false);
    bool isActive() const { return _active; }
    bool isSelected() const { return _selected; }
    QString badge() const;

    QSize sizeHint() const override;
    // Never narrower than its content: a narrow toolbar goes compact instead of squeezing.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override; // the accessible name follows the tooltip
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    AccessibleControl _accessible();

    QString _icon;
    std::function<void()> _action;
    QString _label;
    bool _menuArrow = false;
    bool _active = false;
    bool _selected = false;
    bool _selectable = false;
    bool _mirror = false;
    bool _emphasis = false;
    bool _hover = false;
    int _badge = 0;
};

// One Tab stop for its controls (the selected one, else the first enabled); arrows move
// inside it.
class ToolGroup : public QWidget {
    Q_OBJECT
public:
    explicit ToolGroup(QWidget* parent = nullptr);
    void add(QWidget* control);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QHBoxLayout* _row;
    ArrowGroup* _arrows;
    QList<QWidget*> _controls;
};

} // namespace pellara
