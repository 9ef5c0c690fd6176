#pragma once
// The large modal viewer window: drawn inside the main window over a backdrop of black at
// 60 % opacity, inset from its edges, rounded and outlined, growing into place in 100 ms.
// Escape or a click outside closes the top one; several stack, the last on top. It never
// runs a nested event loop: `closed` tells when it is gone.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace pellara {

class ViewerDialog : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double inset = 0.06; // of the window's width (left, right) and height (top, bottom)
        bool blackPanel = false; // the image viewer's black panel with a faint white outline
    };

    // Shows `content` (taken over) in a dialog over the window of `context`.
    ViewerDialog(QWidget* context, QWidget* content, Look look);
    ~ViewerDialog() override;

    // The dialog holding `widget`, if any.
    static ViewerDialog* of(const QWidget* widget);
    // Open dialogs, the top one last.
    static QList<ViewerDialog*> stack();

    QWidget* content() const { return _content; }
    QRect panelGeometry() const;
    // Still growing into place.
    bool opening() const;
    // Whether the close button, Escape and a click outside may close it (default true).
    void setClosable(bool closable) { _closable = closable; }
    // Asks the dialog to close; refused while it is not closable.
    bool requestClose();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _layout(double grow);
    void _finish();

    Look _look;
    QWidget* _panel;
    QWidget* _content;
    QVariantAnimation* _grow;
    QList<QPointer<QWidget>> _disabled; // siblings made inert while open
    QPointer<QWidget> _focusBefore;
    bool _closable = true;
    bool _closing = false;
};

// Opens `content` in a viewer dialog over the window of `context` (the file viewer's look).
ViewerDialog* showViewerDialog(QWidget* context, QWidget* content);

} // namespace pellara
