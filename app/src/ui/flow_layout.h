#pragma once
// A row of widgets that wraps onto further lines when the width runs out (the cleanup page's
// chips), so none is cut on a narrow window.

#include <QLayout>
#include <QList>

namespace pellara {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _spacing;
};

} // namespace pellara
