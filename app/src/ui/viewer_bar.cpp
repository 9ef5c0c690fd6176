/*
 * Builds one row for a viewer: the leading widget if given, the stretching title, the actions,
 * then the close button. Leading and action widgets are reparented to the bar, and the close
 * action finds its dialog by walking up the bar's own parents.
 */
#include "ui/viewer_bar.h"

#include "ui/elided_label.h"
#include "ui/theme.h"
#include "ui/tool_button.h"
#include "ui/viewer_dialog.h"

#include <QHBoxLayout>

namespace pellara {

ViewerBar::ViewerBar(const QString& title, QWidget* leading, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(8);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading);
    }
    row->addSpacing(8);
    _title = new ElidedLabel(title, this);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    _title->setFont(f);
    // Stretch 1 on the title alone hands it the spare width, which keeps the actions and the close
    // button at the right edge.
    row->addWidget(_title, 1);
    for (QWidget* action : actions) {
        action->setParent(this);
        row->addWidget(action);
    }
    row->addSpacing(8);
    _close = new ToolButton(
        QStringLiteral("close"), QStringLiteral("Fechar (Esc)"),
        [this] {
            // Looked up at each click, because the bar can be given another parent after it is
            // built; outside a dialog the click does nothing.
            if (ViewerDialog* dialog = ViewerDialog::of(this))
                dialog->requestClose();
        },
        this);
    _close->setAccessibleName(QStringLiteral("Fechar"));
    row->addWidget(_close);
    row->addSpacing(6);
}

QWidget* viewerTextButton(const QString& icon, const QString& label, std::function<void()> action, QWidget* parent)
{
    auto* button = new ToolButton(icon, label, std::move(action), parent);
    button->setLabel(label);
    button->setAccessibleName(label);
    QFont f = button->font();
    f.setPixelSize(12);
    button->setFont(f);
    return button;
}

} // namespace pellara

#include "moc_viewer_bar.cpp"
