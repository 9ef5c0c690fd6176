#pragma once
// Controls shared by the servers and space pages: buttons in the filled, tonal, outlined and
// icon-only styles, a status dot, a usage bar, a thin progress line, a card surface, and a
// confirmation dialog that opens without blocking.

#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QLabel;

namespace pellara {

enum class PillKind { filled, tonal, outlined, icon };

// A focusable push button drawn in the theme's colours; `icon` is a Material icon name. An
// icon-only button takes `text` as its tooltip and accessible name.
class PillButton : public QPushButton {
    Q_OBJECT
public:
    PillButton(PillKind kind, QString icon, const QString& text, QWidget* parent = nullptr);
    // Replaces the icon and label (e.g. "Copiada" with a check).
    void setContent(QString icon, const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont _labelFont() const;

    PillKind _kind;
    QString _icon;
    QString _label;
};

// A 10-point round dot.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    enum class Tone { neutral, good, bad };
    explicit StatusDot(QWidget* parent = nullptr);
    void setTone(Tone tone);
    Tone tone() const { return _tone; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tone _tone = Tone::neutral;
};

// A rounded bar of `height` points: `fraction` of it in `color` over a faint track.
class FractionBar : public QWidget {
    Q_OBJECT
public:
    FractionBar(int height, QWidget* parent = nullptr);
    void setValue(double fraction, QColor color);
    double value() const { return _fraction; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double _fraction = 0;
    QColor _color;
};

// A 3-point line: the share done when known, else a sweep that moves while shown.
class ThinProgress : public QWidget {
    Q_OBJECT
public:
    explicit ThinProgress(QWidget* parent = nullptr);
    // fraction < 0: unknown.
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double _fraction = -1;
    int _phase = 0;
    int _timer = 0;
};

// A rounded surface of the container colour that lays out its children.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Label helpers in the theme's colours.
QLabel* dimLabel(const QString& text, QWidget* parent, int pixelSize = 12);
QLabel* errorLabel(const QString& text, QWidget* parent);
// Recolours labels made by the helpers above after a theme change.
void restyleLabels(QWidget* root);

inline constexpr QRgb folderBlue = 0xFF5AB0EA;
inline constexpr QRgb dangerRed = 0xFFE5484D;
inline constexpr QRgb goodGreen = 0xFF30A46C;

// The pages' confirmation dialog (ui/confirm_dialog): `onConfirm` runs only when the
// confirming button is chosen; the dialog opens with open() and deletes itself.
QDialog* askToConfirm(QWidget* parent, const QString& title, const QString& text, const QString& confirmLabel,
    std::function<void()> onConfirm);

} // namespace pellara
