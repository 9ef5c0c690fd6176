#pragma once
// The transient message bar: short results and failures shown at the bottom of the window
// for 4 seconds, each message replacing the one still shown. Pages call
// MessageBar::instance().show(text); the window holds one MessageBarView that draws it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace pellara {

class MessageBar : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 4000;

    static MessageBar& instance();
    MessageBar();

    // Shows `text` for the given time, replacing what is shown.
    void show(const QString& text, int ms = durationMs);
    void hide();
    // The message shown now, empty when none.
    const QString& text() const { return _text; }

Q_SIGNALS:
    void changed();

private:
    QString _text;
    QTimer _timer;
};

// Draws the bar's message over the bottom of its parent, centred, while one is shown.
class MessageBarView : public QWidget {
    Q_OBJECT
public:
    explicit MessageBarView(QWidget* parent, MessageBar& bar = MessageBar::instance());
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _update();
    void _place();

    MessageBar& _bar;
    QLabel* _label;
};

} // namespace pellara
