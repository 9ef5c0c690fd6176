#pragma once
// The terminals' font: the desktop's monospace family first, then the monospace families a
// Linux desktop usually has, then fallbacks for CJK, emoji and symbols; and its size, which
// Ctrl++ / Ctrl+- / Ctrl+0 change for every terminal at once and which is kept in the
// settings across restarts.

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pellara {

// The families in the order they are tried.
QStringList terminalFontFamilies();
QFont terminalFont(qreal pointSize);

class TerminalFontSize : public QObject {
    Q_OBJECT
public:
    static constexpr qreal defaultSize = 12.5;
    static constexpr qreal minSize = 6;
    static constexpr qreal maxSize = 40;
    static constexpr qreal step = 1;

    // Kept in the given settings file; an empty name keeps it in the application's settings.
    explicit TerminalFontSize(QString settingsFile = {}, QObject* parent = nullptr);
    // The one every terminal view follows.
    static TerminalFontSize& instance();

    qreal pointSize() const { return _size; }
    void setPointSize(qreal size);
    void zoomIn() { setPointSize(_size + step); }
    void zoomOut() { setPointSize(_size - step); }
    void reset() { setPointSize(defaultSize); }

Q_SIGNALS:
    void changed(qreal pointSize);

private:
    QString _file;
    qreal _size = defaultSize;
};

} // namespace pellara
