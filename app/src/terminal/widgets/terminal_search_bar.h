#pragma once
// The small search bar over a terminal: the text to find, how many matches and which one is
// current, buttons up and down, and a close button. Enter / F3 go up (older output),
// Shift+Enter / Shift+F3 down, Escape closes.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace pellara {

class TerminalSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit TerminalSearchBar(QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QString needle() const;
    // Shows "3 de 12", "Nenhum resultado", or nothing while the field is empty.
    void setCount(int current, int total);
    // Shows the bar with its field focused and its text selected.
    void open();

Q_SIGNALS:
    void needleChanged(const QString& needle);
    void up();
    void down();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* _field;
    QLabel* _count;
};

} // namespace pellara
