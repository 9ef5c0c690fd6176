#pragma once
// Controls shared by the section pages (cleanup, Docker, simulators, environment): buttons in
// the filled, outlined and text styles, choice chips, an on/off switch, a spinning
// indicator, a usage bar, a divider, a centred message, and the confirmation dialog.

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QPainter;
class QScrollArea;
class QRectF;

#include <QCoroTask>

namespace pellara {

class PageButton : public QPushButton {
    Q_OBJECT
public:
    enum class Style { filled, outlined, text };
    PageButton(Style style, const QString& text, const QString& icon = {}, QWidget* parent = nullptr);
    void setStyleKind(Style style);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _restyle();
    Style _style;
    QString _iconName;
};

// A checkable chip; the selected one is filled with the secondary container colour.
class Chip : public QPushButton {
    Q_OBJECT
public:
    explicit Chip(const QString& text, QWidget* parent = nullptr);

private:
    void _restyle();
};

// An icon-only button with a tooltip (also its accessible name).
class IconButton : public QPushButton {
    Q_OBJECT
public:
    IconButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);
    void setIconName(const QString& icon);
    void setTip(const QString& tooltip);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _restyle();
    QString _iconName;
};

// The tick box of list rows: unticked outline, ticked or partly ticked filled.
void paintTick(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled);

// A check box drawn with paintTick (tri-state where asked).
class TickBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TickBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
};

// An on/off switch drawn at `scale` of its full size (36 × 20).
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr, qreal scale = 1.0);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _scale;
};

// A spinning arc, turning while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int size = 28);
    QSize sizeHint() const override { return { _size, _size }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int _size;
    int _angle = 0;
    QTimer _timer;
};

// A thin bar filled to a ratio, or sweeping while indefinite.
class UsageBar : public QWidget {
    Q_OBJECT
public:
    explicit UsageBar(QWidget* parent = nullptr, int height = 6);
    void setRatio(double ratio);
    void setIndefinite(bool on);
    double ratio() const { return _ratio; }
    QSize sizeHint() const override { return { 160, _height }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int _height;
    double _ratio = 0;
    bool _indefinite = false;
    int _phase = 0;
    QTimer _timer;
};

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

// What a page shows while it loads: a spinner in the middle, with `below` under it if given.
QWidget* loadingPane(QWidget* parent, QWidget* below = nullptr);

// A label in the secondary text colour, following the theme.
QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize = 12);
// A label in the page's title face.
QLabel* titleLabel(const QString& text, QWidget* parent, int pixelSize = 20);

// The question asked before an action: title, text, "Cancelar" and a confirming button.
class _ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    _ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText);
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QString text() const;

private:
    void _restyle();
    QLabel* _text;
    QPushButton* _cancel;
    QPushButton* _confirm;
};

// Opens the dialog (open(), never exec()) and completes with true only for the confirming
// button; dismissing it, or `parent` going away, counts as false.
QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString confirmText);

} // namespace pellara
