#pragma once
// The viewer window's title bar: 46 high; an optional leading button, the title cut with an
// ellipsis, the action views, and a close button that closes the viewer holding the bar.

#include <QList>
#include <QWidget>
#include <functional>

namespace pellara {

class ElidedLabel;
class ToolButton;

class ViewerBar : public QWidget {
    Q_OBJECT
public:
    ViewerBar(const QString& title, QWidget* leading, const QList<QWidget*>& actions, QWidget* parent = nullptr);

    ElidedLabel* title() const { return _title; }
    ToolButton* closeButton() const { return _close; }

private:
    ElidedLabel* _title;
    ToolButton* _close;
};

// A text button with an icon for viewer bars ("Abrir em outro app"), 12-point label.
QWidget* viewerTextButton(const QString& icon, const QString& label, std::function<void()> action, QWidget* parent);

} // namespace pellara
