/*
 * Builds the text rows and section headings that the developer pages stack in their lists. A row
 * puts a stretching column of title and subtitle beside a right-aligned trailing text, and its
 * getters read the labels back, so the labels are the only place the text is kept.
 */
#include "dev_pages/widgets/dev_rows.h"

#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pellara {

InfoRow::InfoRow(const QString& title, const QString& subtitle, const QString& trailing, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(title);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(4, 6, 4, 6);
    _row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    texts->addWidget(_title);
    _subtitle = mutedLabel(subtitle, this);
    _subtitle->setWordWrap(true);
    _subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label is created even without text because subtitle() reads it; hiding it keeps an empty
    // line out of the row.
    _subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(_subtitle);
    _row->addLayout(texts, 1);
    _trailing = mutedLabel(trailing, this, 13);
    _trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _trailing->setVisible(!trailing.isEmpty());
    _row->addWidget(_trailing);
}

QString InfoRow::title() const
{
    return _title->text();
}

QString InfoRow::subtitle() const
{
    return _subtitle->text();
}

QString InfoRow::trailing() const
{
    return _trailing->text();
}

void InfoRow::addTrailing(QWidget* control)
{
    // Controls go after the trailing text, a later one further right, and the layout makes the row
    // their parent.
    _row->addWidget(control);
}

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setContentsMargins(4, 14, 4, 2);
    label->setAccessibleName(text);
    auto restyle = [label] {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().scheme().primary.name()));
    };
    // The label is the connection's context, so the handler ends with the heading; otherwise a
    // theme change would restyle a deleted label.
    QObject::connect(&Theme::instance(), &Theme::changed, label, restyle);
    restyle();
    return label;
}

} // namespace pellara

#include "moc_dev_rows.cpp"
