/*
 * Asks for a name in a single field and closes with acceptance once the optional check finds no
 * problem. Enter and the confirming button both lead to `submit`, which either shows the check's
 * message and keeps the dialog open or accepts, after which the caller reads `name`. While
 * visible, the dialog also watches the application's mouse presses, so a click elsewhere rejects
 * it.
 */
#include "ui/name_dialog.h"

#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellara {

NameDialog::NameDialog(QWidget* parent, const QString& buttonLabel, const QString& initialName, qsizetype selected,
    const QString& title, NameCheck check)
    : QDialog(parent)
    , _check(std::move(check))
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("nameDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(10);

    _title = new QLabel(title, this);
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    layout->addWidget(_title);

    _field = new QLineEdit(initialName, this);
    _field->setFixedWidth(340);
    _field->setMinimumHeight(34);
    _field->setAccessibleName(QStringLiteral("Nome"));
    layout->addWidget(_field);

    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setVisible(false);
    layout->addWidget(_error);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    _cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    // An auto-default button becomes the default when focused; turning that off on both keeps
    // Enter tied to the confirming button.
    _cancel->setAutoDefault(false);
    _submit = new QPushButton(buttonLabel, this);
    // This name is what the `QPushButton#filled` rule in `_style` matches, as `nameDialog` is for
    // the background.
    _submit->setObjectName(QStringLiteral("filled"));
    _submit->setAutoDefault(false);
    _submit->setDefault(true); // Enter, also from the field; read as the default button
    buttons->addWidget(_cancel);
    buttons->addWidget(_submit);
    layout->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_submit, &QPushButton::clicked, this, &NameDialog::submit);
    // `textEdited` fires for the user's typing and not for `setText`, so the message goes away as
    // soon as the name is being corrected.
    connect(_field, &QLineEdit::textEdited, this, [this] { _error->setVisible(false); });
    connect(&Theme::instance(), &Theme::changed, this, [this] { _style(); });
    _style();

    _field->setFocus(Qt::OtherFocusReason);
    // Selects the first `selected` characters, so typing replaces them: 4 on "foto.jpg" selects
    // "foto" and keeps the extension.
    _field->setSelection(0, int(selected));
}

NameDialog::~NameDialog()
{
    qApp->removeEventFilter(this);
}

void NameDialog::_style()
{
    const ColorScheme& s = Theme::instance().scheme();
    setStyleSheet(QStringLiteral("#nameDialog { background: %1; }"
                                 "QLabel { color: %2; }"
                                 "QLineEdit { background: %3; color: %2; border: 1px solid %4; border-radius: 6px;"
                                 " padding: 4px 8px; selection-background-color: %5; selection-color: %6; }"
                                 "QLineEdit:focus { border: 2px solid %5; }"
                                 "QPushButton { background: transparent; color: %5; border: none; border-radius: 8px;"
                                 " padding: 7px 18px; font-weight: 600; }"
                                 "QPushButton:hover { background: %7; }"
                                 "QPushButton#filled { background: %5; color: %6; }")
                      .arg(s.surfaceContainerHigh.name(), s.onSurface.name(), s.surfaceContainerLowest.name(),
                          s.outline.name(), s.primary.name(), s.onPrimary.name(), s.secondaryContainer.name()));
    // Set on the label itself, so it wins over the general QLabel colour in the dialog's style
    // sheet.
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(s.error.name()));
}

QString NameDialog::name() const
{
    return _field->text();
}

QString NameDialog::errorText() const
{
    // Empty as well while the dialog is not on screen, since `isVisible` depends on the parents
    // too.
    return _error->isVisible() ? _error->text() : QString();
}

void NameDialog::submit()
{
    // The check gets the text exactly as typed. A returned value refuses the name, whatever its
    // text; nullopt, or having no check, accepts it.
    if (const std::optional<QString> problem = _check ? _check(_field->text()) : std::nullopt) {
        _error->setText(*problem);
        _error->setVisible(true);
        _field->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void NameDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Installed on the application because presses on other windows do not pass through this
    // dialog. Showing it again does not double the filter: Qt moves an already installed one to
    // the front.
    qApp->installEventFilter(this);
}

bool NameDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A click outside the dialog closes it with no result.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Both tests are needed: the field's context menu is a window of its own, yet a click on
        // it over the dialog must not close the dialog. Events delivered to a QWindow fail the
        // cast and are passed on.
        if (widget && widget->window() != this && !frameGeometry().contains(press->globalPosition().toPoint())) {
            reject();
            // Consumes the press, so the click that closes the dialog does not also act on the
            // control beneath it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pellara

#include "moc_name_dialog.cpp"
