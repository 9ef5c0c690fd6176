#pragma once
// The buttons of the section pages: filled, outlined and text push buttons, choice chips and
// icon-only buttons, in the theme's colours.

#include <QPushButton>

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

} // namespace pellara
