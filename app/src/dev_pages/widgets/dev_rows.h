#pragma once
// Rows of the developer pages: a title with an optional subtitle and a trailing text or
// control, and a section heading.

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace pellara {

class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString& title, const QString& subtitle, const QString& trailing, QWidget* parent);
    QString title() const;
    QString subtitle() const;
    QString trailing() const;
    // Adds a control at the row's end.
    void addTrailing(QWidget* control);

private:
    QLabel* _title;
    QLabel* _subtitle;
    QLabel* _trailing;
    QHBoxLayout* _row;
};

QLabel* sectionHeading(const QString& text, QWidget* parent);

} // namespace pellara
