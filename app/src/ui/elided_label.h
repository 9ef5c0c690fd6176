#pragma once
// A one-line label that cuts its text with an ellipsis to the width it is given.

#include <QWidget>

namespace pellara {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return _text; }
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _text;
    QColor _color; // invalid: the palette's text colour
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace pellara
