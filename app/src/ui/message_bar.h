#pragma once
// The transient message bar: short results and failures shown at the bottom of the window
// for 4 seconds, each message replacing the one still shown. Pages call
// MessageBar::instance().show(text); the window holds one MessageBarView that draws it. A
// message may carry one action, a button at the bar's end.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace pellara {

// What the user can do about a message: a button's label and what it does.
struct MessageAction {
    QString label;
    std::function<void()> run;
};

class MessageBar : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMs = 4000;
    // Long enough to reach the button of a message with an action.
    static constexpr int actionDurationMs = 10000;

    static MessageBar& instance();
    MessageBar();

    // Shows `text` for the given time, replacing what is shown.
    void show(const QString& text, int ms = durationMs);
    // The same with an action (shown for actionDurationMs unless told otherwise).
    void show(const QString& text, MessageAction action, int ms = actionDurationMs);
    void hide();
    // The message shown now, empty when none.
    const QString& text() const { return _text; }
    // The label of its action, empty when none.
    const QString& actionLabel() const { return _action.label; }
    // Hides the message and runs its action.
    void runAction();

Q_SIGNALS:
    void changed();

private:
    QString _text;
    MessageAction _action;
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
    QPushButton* _button;
};

} // namespace pellara
