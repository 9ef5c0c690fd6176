/*
 * Collects one environment variable from the user, new or existing, and hands the answer to a
 * waiting coroutine. envDialogStart decides how the fields begin and envDialogSave checks them at
 * the end; the dialog itself holds only widgets and the raw and mask flags. A successful save
 * leaves its answer in _result before the dialog closes, and askEnvVar reads it through choice()
 * when QDialog::finished fires. A refused save keeps the dialog open with the message under the
 * name.
 */
#include "env/widgets/env_dialog.h"

#include "core/async.h"
#include "ui/page_buttons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QVBoxLayout>

namespace pellara {

EnvDialog::EnvDialog(QWidget* parent, std::optional<EnvVar> current, EnvDialogFiles files)
    : QDialog(parent)
    , _current(std::move(current))
{
    // The fallback comes first because both envDialogStart and the file chooser below use the
    // list.
    if (files.isEmpty())
        files = envDialogFiles();
    const EnvDialogStart start = envDialogStart(_current, files);
    // Kept for _save, so that envDialogSave reads the text by the same rule under which it was
    // filled in here.
    _raw = start.raw;
    setObjectName(QStringLiteral("envDialog"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(start.title);
    setModal(true);
    setFixedWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(6);
    layout->addWidget(titleLabel(start.title, this, 18));
    layout->addSpacing(8);

    layout->addWidget(mutedLabel(QStringLiteral("Nome"), this));
    _name = new QLineEdit(start.name, this);
    _name->setPlaceholderText(QStringLiteral("JAVA_HOME"));
    _name->setAccessibleName(QStringLiteral("Nome"));
    layout->addWidget(_name);
    _error = new QLabel(this);
    // Plain text, so a message holding "<" or "&" is shown as it stands.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setVisible(false);
    layout->addWidget(_error);
    layout->addSpacing(6);

    _valueLabel = mutedLabel(_raw ? QStringLiteral("Valor (como está no arquivo)") : QStringLiteral("Valor"), this);
    layout->addWidget(_valueLabel);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    _value = new QLineEdit(start.value, this);
    _value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _value->setAccessibleName(QStringLiteral("Valor"));
    _eye = new IconButton(QStringLiteral("visibility"), QStringLiteral("Mostrar"), this);
    valueRow->addWidget(_value, 1);
    valueRow->addWidget(_eye);
    layout->addLayout(valueRow);

    // An existing variable gets no chooser: _file stays null, which _save and fileChooser() must
    // allow for.
    if (!_current) {
        layout->addSpacing(6);
        layout->addWidget(mutedLabel(QStringLiteral("Arquivo"), this));
        _file = new QComboBox(this);
        _file->setAccessibleName(QStringLiteral("Arquivo"));
        // The label is what the user sees; the file itself travels as item data, which _save reads
        // with currentData().
        for (const auto& [file, label] : files)
            _file->addItem(label, file);
        layout->addWidget(_file);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 14, 0, 0);
    buttons->addStretch(1);
    _cancel = new PageButton(PageButton::Style::text, QStringLiteral("Cancelar"), {}, this);
    _saveButton = new PageButton(PageButton::Style::filled, QStringLiteral("Salvar"), {}, this);
    buttons->addWidget(_cancel);
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, &EnvDialog::_save);
    connect(_value, &QLineEdit::returnPressed, this, &EnvDialog::_save);
    connect(_eye, &QPushButton::clicked, this, [this] { _setHide(!_hide); });
    // textEdited fires for typing but not for setText, so only the user's own change to the name
    // takes the message away.
    connect(_name, &QLineEdit::textEdited, this, [this] { _error->setVisible(false); });
    connect(&Theme::instance(), &Theme::changed, this, &EnvDialog::_restyle);
    _restyle();
    // Needs _value and _eye to exist already, since it sets the echo mode on one and the icon on
    // the other.
    _setHide(start.hide);
    // A new variable starts at its name; for an existing one the value is the likelier thing to
    // change.
    if (!_current)
        _name->setFocus(Qt::OtherFocusReason);
    else
        _value->setFocus(Qt::OtherFocusReason);
}

void EnvDialog::_restyle()
{
    const ColorScheme& s = Theme::instance().scheme();
    // The six colours are filled in by one arg call; %2 and %5 each serve several rules, so the
    // order of the arguments matters.
    setStyleSheet(QStringLiteral("#envDialog { background: %1; }"
                                 "QLabel { color: %2; }"
                                 "QLineEdit, QComboBox { background: %3; color: %2; border: 1px solid %4;"
                                 " border-radius: 6px; padding: 6px 8px; selection-background-color: %5;"
                                 " selection-color: %6; }"
                                 "QLineEdit:focus, QComboBox:focus { border: 2px solid %5; }")
                      .arg(s.surfaceContainerHigh.name(), s.onSurface.name(), s.surfaceContainerLowest.name(),
                          s.outline.name(), s.primary.name(), s.onPrimary.name()));
    // The label's own sheet wins over the dialog's QLabel rule, which would otherwise give the
    // message the ordinary text colour.
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(s.error.name()));
}

// Asks isHidden rather than isVisible: the label's own flag counts, so a message is reported even
// while the dialog is not on screen.
QString EnvDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

QString EnvDialog::valueLabel() const
{
    return _valueLabel->text();
}

void EnvDialog::_setHide(bool hide)
{
    _hide = hide;
    // A masked field keeps the text as typed (no substitutions) and shows bullets.
    _value->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
    // Set after the echo mode because setEchoMode changes these hints too. Prediction stays off in
    // both modes, since a value is no prose.
    _value->setInputMethodHints(
        hide ? Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase : Qt::ImhNoPredictiveText);
    // Icon and tip tell what a click will do, not the present state: a hidden value offers
    // "Mostrar".
    _eye->setIconName(hide ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    _eye->setTip(hide ? QStringLiteral("Mostrar") : QStringLiteral("Esconder"));
}

// Reached from the save button and from Enter in the value field. envDialogSave returns either a
// message or a result, and only the result closes the dialog.
void EnvDialog::_save()
{
    // For an existing variable the file goes in empty; the variable passed along already carries
    // its own.
    const QString file = _file ? _file->currentData().toString() : QString();
    auto saved = envDialogSave(_current, file, _name->text(), _value->text(), _raw);
    if (const QString* error = std::get_if<QString>(&saved)) {
        _error->setText(*error);
        _error->setVisible(true);
        _name->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Must be stored before accept(), which emits finished at once; the handler in askEnvVar reads
    // choice() right then, and would otherwise take the answer for a cancel.
    _result = std::get<EnvDialogResult>(saved);
    accept();
}

QCoro::Task<std::optional<EnvDialogResult>> askEnvVar(
    QWidget* context, std::optional<EnvVar> current, EnvDialogFiles files)
{
    auto* dialog = new EnvDialog(context, std::move(current), std::move(files));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared by the two handlers below, because the one for destroyed runs when the dialog is
    // already being torn down.
    auto promise = std::make_shared<QPromise<std::optional<EnvDialogResult>>>();
    promise->start();
    // Covers saving and cancelling alike: after a cancel choice() is still empty, so the caller
    // gets none.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int) {
        if (promise->future().isFinished())
            return;
        promise->addResult(dialog->choice());
        promise->finish();
    });
    // If the parent is deleted while the dialog is open, finished may never come, and this handler
    // keeps the caller from waiting forever. It captures the promise alone, as the EnvDialog part
    // no longer exists at this point. After a normal close destroyed fires as well, and the
    // isFinished test stops a second result.
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::nullopt);
        promise->finish();
    });
    // open() returns at once, so both handlers have to be connected before it.
    dialog->open();
    co_return co_await settled(promise->future());
}

} // namespace pellara

#include "moc_env_dialog.cpp"
