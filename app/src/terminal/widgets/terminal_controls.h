#pragma once
// Small controls of the terminal dock and grid: a compact icon button, and the header of a
// terminal's cell (icon, running dot, title, badge, buttons) shared by the pairs view, the
// explorer view and the grid.

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace pellara {

class CompactButton : public QAbstractButton {
    Q_OBJECT
public:
    CompactButton(
        QString icon, const QString& tooltip, std::function<void()> action, int size = 26, QWidget* parent = nullptr);
    void setIcon(const QString& icon)
    {
        _icon = icon;
        update();
    }
    void setHighlighted(bool on)
    {
        _highlighted = on;
        update();
    }
    void setTooltipText(const QString& text);
    // Text after the icon (tonal buttons).
    void setLabel(const QString& text, bool tonal);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override
    {
        _hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        _hover = false;
        update();
    }

private:
    QString _icon;
    QString _label;
    std::function<void()> _action;
    int _size;
    bool _highlighted = false;
    bool _tonal = false;
    bool _hover = false;
};

// The header line of a terminal cell. Click selects, right click renames.
struct CellHeaderData {
    QString title;
    bool selected = false;
    bool running = false;
    QString badge; // empty: none
    std::function<void()> select;
    std::function<void()> rename;
};

class CellHeader : public QWidget {
    Q_OBJECT
public:
    CellHeader(CellHeaderData data, int height, QWidget* parent = nullptr);
    // Buttons at the right end, in order.
    void addButton(QWidget* button);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    CellHeaderData _data;
    QHBoxLayout* _buttons;
    int _textLeft = 0;
};

// The follow toggle: a link icon and its two tooltips.
CompactButton* followButton(bool follows, std::function<void()> toggle, QWidget* parent, int size = 22);
inline const QString followingTip = QStringLiteral("Acompanhando pasta do Explorer (clique para travar)");
inline const QString lockedTip = QStringLiteral("Pasta travada (clique para acompanhar o Explorer)");

} // namespace pellara
